#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cardwell"));
    std::fputs("Cardwell: the main window is not built yet.\n", stdout);
    return 0;
}
