#include "app/AppIdentity.h"
#include "app/ui/frmMain.h"
#include <QApplication>

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--install")
        return 0; // filled in by the install step
    QApplication app(argc, argv);
    frmMain w;
    w.show();
    return app.exec();
}
