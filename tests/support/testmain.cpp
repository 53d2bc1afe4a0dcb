#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char **argv)
{
    // Deterministic runs: no display, fixed locale and time zone.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TZ", "UTC", 1);
    QLocale::setDefault(QLocale::c());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
