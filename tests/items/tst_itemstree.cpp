/*
 * Exercises ItemsListTree, which lists a folder's list files under a root node and loads the
 * selected one into an ItemsList. init gives every test and data row a fresh TestEnv and a Main/
 * folder path. cleanup deletes any top-level windows left open, such as properties windows.
 * ScriptedPrompt answers confirmation prompts in the order given and records each text and button
 * set it showed.
 */
#include "FakeEngine.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "items/ItemsList.h"
#include "items/ItemsListFile.h"
#include "items/ui/ItemsListTree.h"
#include "items/ui/ListPropertiesWindow.h"
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QtTest>

class TestItemsTree : public QObject {
    Q_OBJECT
    QScopedPointer<TestEnv> env;
    // Ends with a slash, so file names are appended to it directly.
    QString dir;

    // Lists only files, sorted by name, so comparisons don't depend on the order the directory
    // returns.
    QStringList files() const { return QDir(dir).entryList(QDir::Files, QDir::Name); }
    static QStringList nodeTexts(const ItemsListTree &tree)
    {
        QStringList out;
        for (int i = 0; i < tree.root()->childCount(); ++i)
            out << tree.root()->child(i)->text(0);
        return out;
    }
    // Creates or truncates a file in the folder; a failed open fails the test but returns only
    // from this helper.
    void touch(const QString &name, const QByteArray &bytes = {})
    {
        QFile f(dir + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Opens the properties of the selected list, types a name and presses OK.
    ListPropertiesWindow *rename(ItemsListTree &tree, const QString &name)
    {
        // Returns null when no properties window opens, as for the root. accept() takes the same
        // path as OK, and a refused name leaves the window visible.
        tree.ItemsListProperties();
        auto *w = tree.window()->findChild<ListPropertiesWindow *>();
        if (!w)
            return nullptr;
        w->findChild<QLineEdit *>(QStringLiteral("txtFolderName"))->setText(name);
        w->accept();
        return w;
    }

private slots:
    // QtTest calls this before each test function and each data row, so no test sees another's
    // files.
    void init()
    {
        env.reset(new TestEnv);
        dir = env->path(QStringLiteral("Main/"));
    }
    void cleanup()
    {
        // Deleting leftover windows stops a properties window from one test being found by
        // findChild in the next.
        for (QWidget *w : QApplication::topLevelWidgets())
            delete w;
    }

    void firstStart_data()
    {
        // A missing folder, an empty one, and one holding no list files are all treated as having
        // no lists.
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<QStringList>("otherFiles");
        QTest::newRow("missing folder") << false << QStringList{};
        QTest::newRow("empty folder") << true << QStringList{};
        QTest::newRow("only other files") << true << QStringList{"notes.txt"};
    }
    void firstStart()
    {
        QFETCH(bool, folderExists);
        QFETCH(QStringList, otherFiles);
        if (folderExists)
            QDir().mkpath(dir);
        for (const QString &f : otherFiles)
            touch(f);
        ItemsList list;
        ItemsListTree tree(&list);
        // The folder is created if needed, along with an empty New Items List 1.flst, which
        // becomes the only node and is selected and loaded with zero rows.
        tree.setTree(dir);
        QVERIFY(QFileInfo(dir + QStringLiteral("New Items List 1.flst")).isFile());
        QCOMPARE(QFileInfo(dir + QStringLiteral("New Items List 1.flst")).size(), 0);
        QCOMPARE(nodeTexts(tree), QStringList{QStringLiteral("New Items List 1")});
        QCOMPARE(tree.root()->text(0), QStringLiteral("Items Lists"));
        // The root's key is a marker followed by the folder path, not a file path.
        QCOMPARE(ItemsListTree::key(tree.root()), QStringLiteral("##MAINITEMS") + dir);
        QCOMPARE(tree.selectedKey(), dir + QStringLiteral("New Items List 1.flst"));
        QCOMPARE(list.listPath(), tree.selectedKey());
        QCOMPARE(list.rowCount(), 0);
    }

    void listsAndNumbering()
    {
        QDir().mkpath(dir);
        touch(QStringLiteral("New Items List 1.flst"));
        touch(QStringLiteral("New Items List 3.flst"));
        touch(QStringLiteral("My.Best.flst"));
        touch(QStringLiteral("old.flst.bak"));
        touch(QStringLiteral("readme.txt"));
        ItemsList list;
        ItemsListTree tree(&list);
        tree.setTree(dir);
        // Node text is the file name without its last extension and with its dots removed:
        // My.Best.flst gives MyBest and old.flst.bak gives oldflst, while readme.txt gets no node.
        QCOMPARE(nodeTexts(tree), (QStringList{"MyBest", "New Items List 1", "New Items List 3", "oldflst"}));
        // Numbers 1 and 3 are taken, so the new list takes 2, the lowest free number, and becomes
        // the current, loaded list.
        tree.NewItemsList();
        QVERIFY(QFile::exists(dir + QStringLiteral("New Items List 2.flst")));
        QCOMPARE(tree.currentItem()->text(0), QStringLiteral("New Items List 2"));
        QCOMPARE(list.listPath(), dir + QStringLiteral("New Items List 2.flst"));
    }

    void selectingListsLoadsThem()
    {
        QDir().mkpath(dir);
        const QString src = makeFile(env->path(QStringLiteral("a.avi")));
        ItemRow r;
        r.Source = src;
        // A.flst holds two copies of the same row followed by a CRLF; B.flst is empty.
        touch(QStringLiteral("A.flst"), (ItemsListText({r, r}) + QStringLiteral("\r\n")).toUtf8());
        touch(QStringLiteral("B.flst"));
        ItemsList list;
        ItemsListTree tree(&list);
        QSignalSpy finished(&tree, &ItemsListTree::loadFinished);
        QSignalSpy title(&tree, &ItemsListTree::listTitleChanged);
        // The first list, A, is selected and loaded, giving two rows, loadFinished(true) and the
        // title A; loading the empty B then gives zero rows and loadFinished(false).
        tree.setTree(dir);
        QCOMPARE(list.rowCount(), 2);
        QCOMPARE(finished.last().at(0).toBool(), true);
        QCOMPARE(title.last().at(0).toString(), QStringLiteral("A"));
        tree.LoadItemsList(tree.root()->child(1));
        QCOMPARE(list.rowCount(), 0);
        QCOMPARE(finished.last().at(0).toBool(), false);
        // The root names no file: rows dropped there are kept nowhere.
        tree.LoadItemsList(tree.root());
        QCOMPARE(list.listPath(), QString());
        list.model()->appendRow(r);
        // Saving with no path still reports success.
        QVERIFY(list.SaveGridToFile());
        tree.LoadItemsList(tree.root()->child(1));
        QCOMPARE(list.rowCount(), 0);
    }

    void renameRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const QString blanks(42, QLatin1Char(' '));
        // Empty and illegal names get a message padded with 42 spaces, and a name already in use
        // gets one with no padding. Blanks alone count as illegal, not empty. mine is refused
        // against Mine.flst, so the check for an existing name ignores case and includes the list
        // being renamed.
        QTest::newRow("empty") << "" << QStringLiteral("Empty Item Name.") + blanks;
        QTest::newRow("illegal") << "a/b" << QStringLiteral("Illegal Item Name.") + blanks;
        QTest::newRow("quote") << "a\"b" << QStringLiteral("Illegal Item Name.") + blanks;
        QTest::newRow("only blanks") << "   " << QStringLiteral("Illegal Item Name.") + blanks;
        QTest::newRow("exists") << "Other" << QStringLiteral("Folder name already exists, please select a different name.");
        QTest::newRow("case only") << "mine" << QStringLiteral("Folder name already exists, please select a different name.");
    }
    void renameRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QDir().mkpath(dir);
        touch(QStringLiteral("Mine.flst"));
        touch(QStringLiteral("Other.flst"));
        ItemsList list;
        ItemsListTree tree(&list);
        tree.setTree(dir);
        QCOMPARE(tree.currentItem()->text(0), QStringLiteral("Mine"));
        ScriptedPrompt prompt;
        ListPropertiesWindow *w = rename(tree, name);
        QVERIFY(w);
        // Each refusal shows exactly one message, keeps the window open and leaves both files as
        // they were.
        QCOMPARE(prompt.texts(), QStringList{message});
        QVERIFY(w->isVisible());
        QCOMPARE(files(), (QStringList{"Mine.flst", "Other.flst"}));
    }

    void renameTrimsAndFollowsTheSelectedList()
    {
        QDir().mkpath(dir);
        touch(QStringLiteral("Mine.flst"));
        ItemsList list;
        ItemsListTree tree(&list);
        QSignalSpy title(&tree, &ItemsListTree::listTitleChanged);
        tree.setTree(dir);
        ScriptedPrompt prompt;
        // Leading and trailing blanks are trimmed, and brackets are accepted in the name.
        ListPropertiesWindow *w = rename(tree, QStringLiteral("  Holiday [2023]  "));
        // A hidden window and no prompt mean the rename went through; the file, node text, title
        // and the list's path all follow it.
        QVERIFY(!w->isVisible());
        QVERIFY(prompt.shown.isEmpty());
        QCOMPARE(files(), QStringList{QStringLiteral("Holiday [2023].flst")});
        QCOMPARE(tree.currentItem()->text(0), QStringLiteral("Holiday [2023]"));
        QCOMPARE(title.last().at(0).toString(), QStringLiteral("Holiday [2023]"));
        QCOMPARE(list.listPath(), dir + QStringLiteral("Holiday [2023].flst"));
        // The renamed list is still read: its name holds wildcard characters.
        const QString src = makeFile(env->path(QStringLiteral("x.avi")));
        ItemRow r;
        r.Source = src;
        list.model()->appendRow(r);
        QVERIFY(list.SaveGridToFile());
        tree.LoadItemsList(tree.currentItem());
        QCOMPARE(list.rowCount(), 1);
    }

    void removeRules()
    {
        QDir().mkpath(dir);
        touch(QStringLiteral("A.flst"));
        ItemsList list;
        ItemsListTree tree(&list);
        tree.setTree(dir);
        ScriptedPrompt prompt;
        // With only one list, removal does nothing and asks nothing; the prompt count checked
        // later stays at two.
        tree.RemoveItemsList(); // the only list stays
        QCOMPARE(files(), QStringList{QStringLiteral("A.flst")});

        const QString src = makeFile(env->path(QStringLiteral("x.avi")));
        ItemRow r;
        r.Source = src;
        touch(QStringLiteral("B.flst"), (ItemsListText({r}) + QStringLiteral("\r\n")).toUtf8());
        touch(QStringLiteral("C.flst"));
        // Rescans the folder to add B and C; the nodes are A, B, C, so child 1 is B.
        tree.setTree(dir);
        tree.LoadItemsList(tree.root()->child(1)); // B, with an item
        prompt.answers = {PromptAnswer::No};
        tree.RemoveItemsList();
        // B holds a row, so removal asks first and names the file with its extension; the No
        // answer keeps all three files.
        QCOMPARE(prompt.texts(), QStringList{QStringLiteral("This operation will erase the 'B.flst', are you sure?")});
        QCOMPARE(files().size(), 3);
        prompt.answers = {PromptAnswer::Yes};
        tree.RemoveItemsList();
        QCOMPARE(files(), (QStringList{"A.flst", "C.flst"}));
        // After B is removed, the next list, C, is selected.
        QCOMPARE(tree.currentItem()->text(0), QStringLiteral("C"));
        // An empty list goes without a question; the last one left is selected.
        tree.RemoveItemsList();
        QCOMPARE(prompt.shown.size(), 2);
        QCOMPARE(files(), QStringList{QStringLiteral("A.flst")});
        QCOMPARE(tree.selectedKey(), dir + QStringLiteral("A.flst"));
        QCOMPARE(list.listPath(), dir + QStringLiteral("A.flst"));
    }

    void rootHasNoProperties()
    {
        QDir().mkpath(dir);
        touch(QStringLiteral("A.flst"));
        ItemsList list;
        ItemsListTree tree(&list);
        tree.setTree(dir);
        // With the root current, rename, properties and remove all do nothing, and no properties
        // window appears.
        tree.setCurrentItem(tree.root());
        tree.RenameItemsList();
        tree.ItemsListProperties();
        tree.RemoveItemsList();
        QVERIFY(!tree.window()->findChild<ListPropertiesWindow *>());
        QVERIFY(ItemsListTree::key(tree.root()).startsWith(QStringLiteral("##MAIN")));
    }
};

// Needs a full QApplication, since the tree and the properties window are widgets.
QTEST_MAIN(TestItemsTree)
#include "tst_itemstree.moc"
