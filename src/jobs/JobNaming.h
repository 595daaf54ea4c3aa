#pragma once
#include <QString>

// The four placeholders of destination templates and tag texts. They are replaced in one
// pass over the template, so text that comes from an item name is never expanded again.
struct NamingValues {
    int CurrentRow = 1;    // "[123]"
    QString ItemName;      // gives "[file_name]" and "[source_extension]"
    QString ConvertTo;     // the scenario's format entry; gives "[convert_extension]"
};

// The extension a format entry stands for: its text before the first " -".
QString ConvertExtension(const QString &convertTo);

// The destination file name for a template: placeholders replaced, then all of it in
// lower case. A "/" from an item name becomes "_" so the name stays inside the folder.
QString ExpandNameTemplate(const QString &nameTemplate, const NamingValues &values);

// A tag text with the placeholders replaced, case kept.
QString ExpandTagText(const QString &text, const NamingValues &values);
