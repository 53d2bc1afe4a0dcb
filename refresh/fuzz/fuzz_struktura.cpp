// libFuzzer target for TAVO_RFS's transfer structure file: the input is the
// file's lines as the page's memo gives them, parsed by the routine every
// transfer calls, with its column checks answered by a stand-in database
// (TAVO_STANDIN_DIR names the instance; one database per process). A file
// is either refused with an error or gives a structure within the limits
// whose names are plain identifiers.
#include "common/imessagedlg.h"
#include "refresh/dbf/textlines.h"
#include "refresh/frame/rfscontext.h"
#include "standin_database.h"

#include <QApplication>
#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>

using namespace tavo;

namespace {

std::unique_ptr<QApplication> app;
std::unique_ptr<test::StandinDatabase> db;
std::unique_ptr<refresh::TRfsContext> ctx;

bool plain(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,29}$"));
    return re.match(name).hasMatch();
}

} // namespace

// The first message box loads the fonts; what fontconfig keeps for the process is no leak
// of the reader's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QApplication>(*argc, *argv);
    // A column the dictionary lacks is reported in a box: nobody answers it here.
    common::setMessageResponder([](common::TMessageForm &) {});
    db = std::make_unique<test::StandinDatabase>();
    if (!db->ok())
        std::abort();
    ctx = std::make_unique<refresh::TRfsContext>();
    ctx->currUser = QStringLiteral("DARV");
    ctx->osOracle.LogOn(QStringLiteral("DARV"), test::StandinDatabase::password(QStringLiteral("DARV")), db->alias());
    // Before Qt's own statics go: the database is dropped, the application ends.
    std::atexit([] {
        ctx.reset();
        db.reset();
        app.reset();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines =
        dbf::SplitTextLines(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    ctx->izprazniStrukturo();
    int columns = 0;
    try {
        columns = ctx->razcleniStrukturo(lines);
    } catch (const std::exception &) {
        return 0; // refused, naming the line
    }
    if (columns < -1 || columns > refresh::TRfsContext::kMaxKolon)
        std::abort();
    for (int k = 0; k < columns; ++k)
        if (!plain(ctx->aKolone[size_t(k)].imePolja))
            std::abort();
    for (const auto &key : ctx->aKljuc)
        if (!key.imePolja.isEmpty() && !plain(key.imePolja))
            std::abort();
    if (!ctx->poljeAuto.isEmpty() && !plain(ctx->poljeAuto))
        std::abort();
    return 0;
}
