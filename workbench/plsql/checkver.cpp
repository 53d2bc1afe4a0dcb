/*
 * Compares the version markers found in an owner's stored units with a text file, writes such a
 * file, or lists the markers in a grid. The three operations share buildVersionTable, which fills
 * aVerzije from the dictionary in the main session, and differ in what they do with that table.
 * Opening goes through FormActivate, which copies pUser, pFile and pObjects into the edit fields;
 * these must therefore be set before the window is shown. In automatic mode it starts the
 * comparison itself, and an equal result closes the window, which deletes it and ends the modal
 * wait.
 */
#include "workbench/plsql/checkver.h"

#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "workbench/frame/cmdline.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tavo::workbench {

namespace versionfile {

// Takes up to four parts from the front and drops what follows the fourth separator. For example
// "FUNCTION#F1#V01.02" has no third "#", so the remainder "V01.02" becomes the version, the loop
// ends and the timestamp is filled up as empty.
TLine parseLine(const QString &line)
{
    QStringList parts;
    QString rest = line;
    for (int i = 0; i < 4; ++i) {
        const qsizetype at = rest.indexOf(u'#');
        if (at < 0) {
            parts << rest.left(100);
            rest.clear();
            break;
        }
        parts << rest.left(at).left(100);
        rest = rest.mid(at + 1);
    }
    while (parts.size() < 4)
        parts << QString();
    return {parts[0], parts[1], parts[2], parts[3]};
}

QString formatLine(const QString &type, const QString &name, const QString &version, const QString &timestamp)
{
    return type + u'#' + name + u'#' + version + u'#' + timestamp + u'#';
}

bool typeListed(const QString &list, const QString &type)
{
    // The comma added to both sides makes the last entry match too and keeps PACKAGE from matching
    // inside "PACKAGE BODY,". Only the end of an entry is anchored, so a blank after a comma in
    // the typed list does no harm.
    return (list + u',').contains(type + u',');
}

QString sourceMarker(const QString &line)
{
    // A line such as "cVer := 'V01.02';" gives V01.02, since the copy starts behind the quote. The
    // search wants a capital V directly after the quote; in the fallback a line that starts with
    // six blanks yields kNoVersion.
    const qsizetype at = line.indexOf(QStringLiteral("'V"));
    return at < 0 ? line.left(6) : line.mid(at + 1, 6);
}

QString triggerMarker(const QString &body)
{
    const qsizetype from = body.indexOf(QStringLiteral("TAVO_VERSION"));
    if (from < 0)
        return {};
    // The window starts at the T of TAVO_VERSION itself, which leaves 38 characters after the word
    // for the marker. A literal further on is not taken for the version.
    const QString part = body.mid(from, 50);
    const qsizetype at = part.indexOf(QStringLiteral("'V"));
    return at < 0 ? QString() : part.mid(at + 1, 6);
}

} // namespace versionfile

namespace {

void showMessage(const QString &text, common::TMsgDlgType type = common::mtInformation)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

QString messageOf(const std::exception &e)
{
    if (const auto *oe = dynamic_cast<const ora::EOracleError *>(&e))
        return oe->Message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

TfmCheckVersion::TfmCheckVersion(TMainContext &main, QWidget *parent) : QMainWindow(parent), m_main(main)
{
    // Closing deletes the form, so it has to live on the heap; showModal waits for exactly this
    // deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("fmCheckVersion"));
    quObjekti = std::make_unique<ora::TOracleQuery>();
    quVerObjekti = std::make_unique<ora::TOracleQuery>();
    quVerTrigger = std::make_unique<ora::TOracleQuery>();
    for (ora::TOracleQuery *q : {quObjekti.get(), quVerObjekti.get(), quVerTrigger.get()}) {
        q->SetSession(&m_main.osOracle);
        q->SetReadBuffer(500);
    }
    // buildVersionTable reads the columns by number, so their order here is fixed. The sort by
    // type also lets brShowVersionClick print a type once per group.
    quObjekti->SetSQL(QStringLiteral("select object_type,object_name,timestamp  from all_objects\n"
                                     "  where owner=:upor and\n"
                                     "   object_type in ('TRIGGER','PROCEDURE','FUNCTION','PACKAGE','PACKAGE BODY') \n"
                                     "order by object_type,object_name"));
    quVerObjekti->SetSQL(QStringLiteral("select name,type,text from all_source\n  where owner=:upor  \n"
                                        "       and instr(text,'TAVO_VERSION')<>0\norder by type,name"));
    quVerTrigger->SetSQL(QStringLiteral("select trigger_name,trigger_body from all_triggers\n  where owner=:upor  \n"
                                        "order by trigger_name"));
    buildForm();
    setVersionTexts();
    pUser = m_main.currVerOwner.toUpper();
    pFile = m_main.currVerFile;
    pObjects = m_main.currVerType;
    pAuto = false;
    firstTime = true;
}

TfmCheckVersion::~TfmCheckVersion() = default;

TfmCheckVersion *TfmCheckVersion::open(TMainContext &main)
{
    auto *f = new TfmCheckVersion(main);
    f->show();
    return f;
}

// The constructor has already loaded the remembered owner, file and types; the arguments replace
// them before the window shows. An empty owner keeps the remembered one, empty objects mean ALL.
// The form is gone when showModal returns, so the outcome is read from VersionOK in main, which an
// unequal or failed run leaves unchanged.
void TfmCheckVersion::runAutomatic(TMainContext &main, const QString &file, const QString &owner,
                                   const QString &objects)
{
    auto *f = new TfmCheckVersion(main);
    f->pFile = file;
    if (!owner.isEmpty())
        f->pUser = owner.toUpper();
    f->pObjects = objects.isEmpty() ? QStringLiteral("ALL") : objects;
    f->pAuto = true;
    f->showModal();
}

void TfmCheckVersion::showModal()
{
    // The local loop keeps the caller waiting while the window works. It ends on destroyed and so
    // depends on WA_DeleteOnClose; after it no member may be touched.
    QEventLoop loop;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    setWindowModality(Qt::ApplicationModal);
    show();
    loop.exec();
}

void TfmCheckVersion::buildForm()
{
    resize(760, 520);
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    auto *fields = new QGridLayout;
    auto edit = [&](QLineEdit *&e, const char *name, const char *label, int row) {
        fields->addWidget(new QLabel(QString::fromLatin1(label), central), row, 0);
        e = new QLineEdit(central);
        e->setObjectName(QString::fromLatin1(name));
        fields->addWidget(e, row, 1);
    };
    edit(edOwner, "edOwner", "Owner:", 0);
    edit(edVerFile, "edVerFile", "Version File:", 1);
    edit(edType, "edType", "Type:", 2);
    edType->setText(kDefaultTypes);
    outer->addLayout(fields);
    auto *buttons = new QHBoxLayout;
    auto button = [&](QPushButton *&b, const char *name, const char *text) {
        b = new QPushButton(QString::fromLatin1(text), central);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
    };
    button(btStart, "btStart", "&Compare");
    button(btCrVerFile, "btCrVerFile", "Create &Ver.File");
    button(brShowVersion, "brShowVersion", "&Show Version");
    cbTimestamp = new QCheckBox(QStringLiteral("Compare Timestamp"), central);
    cbTimestamp->setObjectName(QStringLiteral("cbTimestamp"));
    buttons->addWidget(cbTimestamp);
    button(btExit, "btExit", "Exit");
    outer->addLayout(buttons);
    laStat = new QLabel(central);
    laStat->setObjectName(QStringLiteral("laStat"));
    outer->addWidget(laStat);
    // Row 0 stays blank and row 1 is the first result row; resetGrid, addResult and resultRows
    // count on these two rows.
    sgRes = new QTableWidget(2, 4, central);
    sgRes->setObjectName(QStringLiteral("sgRes"));
    sgRes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgRes->horizontalHeader()->hide();
    sgRes->hide();
    outer->addWidget(sgRes, 1);
    setCentralWidget(central);

    tiEnd = new QTimer(this);
    tiEnd->setObjectName(QStringLiteral("tiEnd"));
    tiEnd->setInterval(100);
    // Started by FormActivate after an equal automatic run: the close comes from the event loop
    // 100 ms later, when FormActivate has returned.
    tiEnd->setSingleShot(true);
    connect(tiEnd, &QTimer::timeout, this, &QWidget::close);

    for (QLineEdit *e : {edOwner, edType})
        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            if (t != t.toUpper())
                e->setText(t.toUpper());
        });
    connect(edOwner, &QLineEdit::editingFinished, this, [this] { m_main.currVerOwner = edOwner->text(); });
    connect(edVerFile, &QLineEdit::editingFinished, this, [this] { m_main.currVerFile = edVerFile->text(); });
    connect(edType, &QLineEdit::editingFinished, this, [this] { m_main.currVerType = edType->text(); });
    connect(btStart, &QPushButton::clicked, this, [this] { btStartClick(); });
    connect(btCrVerFile, &QPushButton::clicked, this, &TfmCheckVersion::btCrVerFileClick);
    connect(brShowVersion, &QPushButton::clicked, this, &TfmCheckVersion::brShowVersionClick);
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
}

void TfmCheckVersion::setVersionTexts()
{
    const QString language = m_main.currLanguage;
    const bool eng = language == u"ANG", slo = language == u"SLO";
    // Languages other than ANG and SLO get an empty text here. nizNoFile below does not use this
    // helper, so that message has words in every language.
    const auto t = [eng, slo](const char *en, const char *sl) {
        return eng ? QString::fromUtf8(en) : slo ? QString::fromUtf8(sl) : QString();
    };
    nizPreparing = t("PREPARING", "PRIPRAVLJAM");
    nizNotExist = t("not EXIST", "ne OBSTAJA");
    nizCreating = t("CREATING", "KREIRAM");
    nizPrepared = t("File is Prepared", "Datoteka je pripravljena");
    nizEqual = t("Object Versions are Equal", "Verzije objektov so enake!");
    nizSure = t("Creating New Version File. Are You Sure?", "Kreiranje nove verzije. Ali si prepričan?");
    nizNoFile = slo ? QStringLiteral("Datoteka verzij ni vpisana: vpiši ime datoteke v polje \"Datoteka:\".")
                    : QStringLiteral("No version file given: type its name in \"Version File:\".");
    const QStringList headers = slo ? QStringList{"Tip objekta", "Ime Objekta", "Pričakovana verzija", "Verzija"}
                                    : eng ? QStringList{"Object Type", "Object Name", "Expected Version", ""}
                                          : QStringList{"", "", "", ""};
    sgRes->setHorizontalHeaderLabels(headers);
    sgRes->horizontalHeader()->show();
    if (!slo) {
        setWindowTitle(QStringLiteral("Check VERSION of PL/SQL BLOCKS and EXISTENCE of OBJECTS"));
        return;
    }
    setWindowTitle(QStringLiteral("PREVERJANJE VERZIJ PL/SQL OBJEKTOV"));
    btStart->setText(QStringLiteral("&Primerjaj"));
    brShowVersion->setText(QStringLiteral("&Verzije"));
    btCrVerFile->setText(QStringLiteral("&Kreiraj dat."));
    cbTimestamp->setText(QStringLiteral("Časovna primerjava"));
    btExit->setText(QStringLiteral("&Izhod"));
}

QString TfmCheckVersion::typeList() const
{
    const QString t = edType->text();
    return t.isEmpty() || t == u"ALL" ? kDefaultTypes : t;
}

QString TfmCheckVersion::filePath() const
{
    return cmdline::argumentPath(edVerFile->text());
}

void TfmCheckVersion::FormActivate()
{
    if (!firstTime)
        return;
    // Cleared before the work starts: btStartClick processes events, and an activation arriving
    // then would otherwise start a second run.
    firstTime = false;
    laStat->clear();
    edOwner->setText(pUser);
    edVerFile->setText(pFile);
    // ALL is not written into the field, which keeps the full list buildForm put there.
    if (pObjects != u"ALL" && !pObjects.isEmpty())
        edType->setText(pObjects);
    else
        pObjects = kDefaultTypes;
    resetGrid();
    if (pAuto) {
        vseOK = false;
        // A difference or an error leaves the window open for the user, and with it the modal wait
        // of runAutomatic.
        if (btStartClick())
            tiEnd->start();
    }
}

void TfmCheckVersion::resetGrid()
{
    sgRes->clearContents();
    sgRes->setRowCount(2);
}

bool TfmCheckVersion::buildVersionTable()
{
    // Three passes: the units with kNoVersion, then markers from source lines, then markers from
    // trigger bodies. A failure in a later pass leaves the table partly filled, so callers stop on
    // false.
    aVerzije.clear();
    const QString list = typeList();
    const QString owner = edOwner->text().toUpper();
    try {
        for (ora::TOracleQuery *q : {quObjekti.get(), quVerObjekti.get(), quVerTrigger.get()}) {
            q->DeleteVariables();
            q->DeclareVariable(QStringLiteral("upor"), ora::otString);
            q->SetVariable(QStringLiteral("upor"), owner);
        }
        // Every unit of the owner has its entry, however many there are.
        quObjekti->Execute();
        for (; !quObjekti->Eof(); quObjekti->Next()) {
            const QString type = quObjekti->FieldAsString(0);
            // State "O" marks a unit no file line has named yet; btStartClick turns it into "B" on
            // a match.
            if (versionfile::typeListed(list, type))
                aVerzije.push_back({type, quObjekti->FieldAsString(1), kNoVersion, QStringLiteral("O"),
                                    quObjekti->FieldAsString(2)});
        }
        quObjekti->Close();
        // Units outside the type list have no entry, so their markers fall through without effect.
        // When several lines of one unit hold the word, the row fetched last wins.
        const auto store = [this](const QString &type, const QString &name, const QString &version) {
            for (TEntry &e : aVerzije)
                if (e.type == type && e.name == name) {
                    e.version = version;
                    return;
                }
        };
        quVerObjekti->Execute();
        for (; !quVerObjekti->Eof(); quVerObjekti->Next())
            store(quVerObjekti->FieldAsString(1), quVerObjekti->FieldAsString(0),
                  versionfile::sourceMarker(quVerObjekti->FieldAsString(2)));
        quVerObjekti->Close();
        quVerTrigger->Execute();
        for (; !quVerTrigger->Eof(); quVerTrigger->Next()) {
            const QString marker = versionfile::triggerMarker(quVerTrigger->FieldAsString(1));
            // An empty marker is skipped, so it cannot wipe out a version the source pass has
            // stored.
            if (!marker.isEmpty())
                store(QStringLiteral("TRIGGER"), quVerTrigger->FieldAsString(0), marker);
        }
        quVerTrigger->Close();
    } catch (const std::exception &e) {
        laStat->clear();
        showMessage(messageOf(e), common::mtError);
        return false;
    }
    return true;
}

// Fills the empty last row and adds a new one: the first result goes from two rows to three and
// lands in row 1. Missing cells of a short row become empty, since value() returns a default
// beyond the end.
void TfmCheckVersion::addResult(const QStringList &row)
{
    // The grid keeps an empty last row while results come in.
    const int r = sgRes->rowCount() - 1;
    for (int c = 0; c < 4; ++c)
        sgRes->setItem(r, c, new QTableWidgetItem(row.value(c)));
    sgRes->setRowCount(r + 2);
}

QList<QStringList> TfmCheckVersion::resultRows() const
{
    QList<QStringList> rows;
    if (sgRes->isHidden())
        return rows;
    for (int r = 1; r < sgRes->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < 4; ++c)
            row << (sgRes->item(r, c) ? sgRes->item(r, c)->text() : QString());
        if (row != QStringList{"", "", "", ""})
            rows << row;
    }
    return rows;
}

bool TfmCheckVersion::fileNamed()
{
    if (!edVerFile->text().trimmed().isEmpty())
        return true;
    showMessage(nizNoFile, common::mtError);
    return false;
}

bool TfmCheckVersion::btStartClick()
{
    if (!fileNamed())
        return false;
    resetGrid();
    sgRes->hide();
    laStat->setText(nizPreparing);
    QCoreApplication::processEvents();
    if (!buildVersionTable())
        return false;
    QFile f(filePath());
    if (!f.open(QIODevice::ReadOnly)) {
        laStat->clear();
        showMessage(edVerFile->text() + QStringLiteral(" : ") + f.errorString(), common::mtError);
        return false;
    }
    const QStringList lines = platform::fromAnsi(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    const QString list = typeList();
    bool differs = false;
    const auto result = [&](const QStringList &row) {
        differs = true;
        addResult(row);
    };
    for (const QString &text : lines) {
        if (text.isEmpty())
            continue;
        const versionfile::TLine line = versionfile::parseLine(text);
        if (!versionfile::typeListed(list, line.type))
            continue;
        TEntry *found = nullptr;
        for (TEntry &e : aVerzije)
            if (e.type == line.type && e.name == line.name) {
                found = &e;
                break;
            }
        if (found) {
            found->state = QStringLiteral("B");
            // A unit without marker passes by existing. Otherwise versions are compared first; the
            // timestamp counts when they are equal, and then as text, which orders correctly
            // because Oracle writes it year first. A file stamp of "2024-03-02" against
            // "2024-03-01" in the database is reported, the reverse is not.
            if (found->version != kNoVersion) {
                if (found->version != line.version)
                    result({line.type, line.name, line.version, found->version});
                else if (cbTimestamp->isChecked() && found->timestamp < line.timestamp)
                    result({line.type, line.name, line.timestamp, found->timestamp});
            }
        } else if (line.version != kNoVersion && line.version != u"V00.00") {
            // A file line with six blanks or V00.00 expects no version, so the absence of its unit
            // is no difference.
            result({line.type, line.name, line.version, nizNotExist});
        }
    }
    // Every unit with a version that no line named.
    for (const TEntry &e : aVerzije)
        if (e.state == u"O" && versionfile::typeListed(list, e.type) && e.version != kNoVersion)
            result({e.type, e.name, nizNotExist, e.version});
    laStat->clear();
    if (differs) {
        sgRes->setRowCount(sgRes->rowCount() - 1);
        sgRes->show();
        return false;
    }
    // Automatic runs answer through the flags, without a message box that would hold them up.
    if (pAuto) {
        m_main.VersionOK = true;
        vseOK = true;
    } else {
        showMessage(nizEqual);
    }
    return true;
}

void TfmCheckVersion::btCrVerFileClick()
{
    if (!fileNamed())
        return;
    if (common::IMessageDlg(nizSure, common::mtInformation,
                            common::buttonSet(common::mbYes) | common::buttonSet(common::mbNo), 0) != common::mrYes)
        return;
    laStat->setText(nizCreating);
    QCoreApplication::processEvents();
    if (!buildVersionTable())
        return;
    QString text;
    // Units without marker are written too, with six blanks that parseLine keeps. Just the types
    // of the Type field are covered, so comparing with a wider list reports versioned units of the
    // other types as missing from the file.
    for (const TEntry &e : std::as_const(aVerzije))
        text += versionfile::formatLine(e.type, e.name, e.version, e.timestamp) + QStringLiteral("\r\n");
    // Written aside and renamed: a failed write leaves the old file as it was.
    QSaveFile out(filePath());
    if (!out.open(QIODevice::WriteOnly) || out.write(platform::toAnsi(text)) < 0 || !out.commit()) {
        laStat->clear();
        showMessage(edVerFile->text() + QStringLiteral(" : ") + out.errorString(), common::mtError);
        return;
    }
    laStat->clear();
    showMessage(nizPrepared);
}

void TfmCheckVersion::brShowVersionClick()
{
    sgRes->hide();
    laStat->setText(nizPreparing);
    QCoreApplication::processEvents();
    resetGrid();
    if (!buildVersionTable())
        return;
    const QString list = typeList();
    QString lastType;
    for (const TEntry &e : std::as_const(aVerzije)) {
        if (!versionfile::typeListed(list, e.type))
            continue;
        // The rows come sorted by type, so a changed type starts a group and repeats stay blank.
        addResult({e.type == lastType ? QString() : e.type, e.name, e.version});
        lastType = e.type;
    }
    // Three units leave five rows here and four after the cut; with no unit the two starting rows
    // remain.
    sgRes->setRowCount(std::max(2, sgRes->rowCount() - 1));
    laStat->clear();
    sgRes->show();
}

bool TfmCheckVersion::event(QEvent *e)
{
    const bool r = QMainWindow::event(e);
    // Activation and the timer of showEvent both lead to FormActivate; firstTime lets the earlier
    // one through.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return r;
}

void TfmCheckVersion::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    // Starts the form where no activation arrives. The zero delay puts it behind the current show,
    // and naming this as context drops the call when the form is gone.
    QTimer::singleShot(0, this, [self = QPointer<TfmCheckVersion>(this)] {
        if (self)
            self->FormActivate();
    });
}

} // namespace tavo::workbench
