// Writes the empty templates of the group exchange files into the folder
// given as the only argument.
#include "refresh/groups/grupe.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: rfs_predloge FOLDER\n");
        return 2;
    }
    try {
        if (tavo::refresh::zapisiPredlogeGrup(QString::fromLocal8Bit(argv[1])))
            return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    std::fprintf(stderr, "rfs_predloge: cannot write the templates into %s\n", argv[1]);
    return 1;
}
