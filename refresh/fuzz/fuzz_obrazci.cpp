// libFuzzer target for the report forms, parameters and analysis definitions
// imports of TAVO_RFS: the input is their exchange files as records of text
// fields (see rfs_fuzz.h) and the long-text store's lines; each import runs
// through its page's "Osveži" button against the process's stand-in database,
// which is put back as it was after every input. The first export of the
// three groups gives the files' structures (and, with TAVO_FUZZ_SEED set to a
// file name, the seed of the corpus in the input's form).
#include "rfs_fuzz.h"

#include "refresh/imports/osvezifiksne.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace tavo;

namespace {

fuzz::RfsFuzz *h = nullptr;
QHash<QString, QString> templates;  // file name as the import opens it -> its empty copy
QStringList order;                  // the files in the order of the exports

const char *const kTables[] = {"KA900REP", "KA901RAT", "KA902RPR", "KA007PAR", "PR107PAR",
                               "PR207EXT", "PR908CXR", "I_XML_X03"};

void exportAll()
{
    refresh::TfmRFS &fm = h->fm();
    for (auto [menu, button] : {std::pair{"mmPripraviObrazci", "btPripraviObr"},
                                std::pair{"mmPripraviParametri", "btPripravaPar"},
                                std::pair{"AnalizemedpodatkovPrip", "btAHCPriprava"}})
        h->press(menu, fm.findChild<QPushButton *>(QLatin1String(button)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    h = new fuzz::RfsFuzz(argc, argv);
    refresh::TfmRFS &fm = h->fm();
    fm.edPotSKS->setText(h->save());
    fm.edPotOBR->setText(h->save());
    exportAll();
    const QString dir = h->save() + QStringLiteral("predloge/");
    QDir().mkpath(dir);
    QStringList seed;
    for (const char *t : kTables) {
        const QString name = QLatin1String(t) + QStringLiteral(".DBF");
        const QString path = dbf::TXBase::FindFileIgnoringCase(h->save() + name);
        if (!QFile::exists(path))
            std::abort();  // the export did not write it: nothing to fuzz
        seed << u'#' + name << fuzz::RfsFuzz::records(path);
        templates[name] = dir + name;
        order << name;
        QFile::remove(dir + name);
        if (!QFile::copy(path, dir + name))
            std::abort();
        fuzz::RfsFuzz::empty(dir + name);
    }
    QFile store(dbf::TXBase::FindFileIgnoringCase(h->save() + dbf::TLongTextStore::MemoFileName()));
    if (store.open(QIODevice::ReadOnly))
        seed << u'#' + dbf::TLongTextStore::MemoFileName()
             << dbf::SplitTextLines(platform::fromAnsi(store.readAll()));
    if (const QByteArray out = qgetenv("TAVO_FUZZ_SEED"); !out.isEmpty())
        fuzz::RfsFuzz::writeSeed(QString::fromLocal8Bit(out), seed);
    h->snapshot({QStringLiteral("darv.ka900rep"), QStringLiteral("darv.ka901rat"), QStringLiteral("darv.ka902rpr"),
                 QStringLiteral("darv.ka007par"), QStringLiteral("darv.pr107par"), QStringLiteral("darv.pr207ext"),
                 QStringLiteral("darv.pr908cxr"), QStringLiteral("darv.i_xml_x03")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    refresh::TfmRFS &fm = h->fm();
    const QHash<QString, QStringList> in = fuzz::RfsFuzz::sections(data, size);
    h->writeStore(in.value(dbf::TLongTextStore::MemoFileName()));
    for (const QString &name : order)
        h->writeDbf(name, templates[name], in.value(name));
    for (QCheckBox *check : {fm.cbOBRsamoPreverjanje, fm.cbOsveziParametri, fm.cbAHCTest})
        check->setChecked(false);
    fm.findChild<QAction *>(QStringLiteral("mmOsveziObr"))->trigger();
    fm.btOsveziOBR->click();
    fm.findChild<QAction *>(QStringLiteral("mmOsveziParametri"))->trigger();
    fm.btOsveziParam->click();
    fm.findChild<QAction *>(QStringLiteral("mmAnalizemedpodatkovOsv"))->trigger();
    fm.btAHCOsvezi->click();
    h->restore();
    return 0;
}
