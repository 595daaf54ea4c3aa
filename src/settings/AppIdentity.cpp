/*
 * Hands out one identity record and one list of default format names, each built on first call and
 * shared afterwards.
 */
#include "settings/AppIdentity.h"

const AppIdentity &appIdentity()
{
    static const AppIdentity identity;
    return identity;
}

const QStringList &defaultFormats()
{
    static const QStringList names{QStringLiteral("Video AVI - Audio Video Interleave (DIVX)"),
                                   QStringLiteral("Video MPEG - Moving Picture Experts Group")};
    return names;
}
