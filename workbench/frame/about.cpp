/*
 * Builds the About window completely in its constructor: a title row, three tab pages that each
 * hold one tree, and a button row. The tree texts are literals given as nested lists, a top-level
 * text paired with its child texts, which fill turns into two levels of items. The order of steps
 * matters, because a page must exist before newTree lays a tree into it, and the second tree must
 * be filled before an extra item is hung below one of its entries. Widgets and items belong to
 * their Qt parents, so nothing is deleted by hand.
 */
#include "workbench/frame/about.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

namespace tavo::workbench {

namespace {

using Node = std::pair<const char *, std::initializer_list<const char *>>;

// Appends the nodes in list order. A Node only points at its child texts, and the list behind it
// lives no longer than the calling expression, so the texts are copied into QStrings here and no
// Node may be kept for later.
void fill(QTreeWidget *tree, std::initializer_list<Node> nodes)
{
    for (const Node &n : nodes) {
        // Passing the tree as parent both appends the item at the top level and gives it an owner.
        // The children get the same from their parent item, which is why the result of new can be
        // dropped.
        auto *top = new QTreeWidgetItem(tree, QStringList(QString::fromUtf8(n.first)));
        for (const char *child : n.second)
            new QTreeWidgetItem(top, QStringList(QString::fromUtf8(child)));
    }
}

// The page must not have a layout yet, since the layout created here installs itself on it and a
// widget takes only one. The returned tree is owned by the page.
QTreeWidget *newTree(QWidget *page, const QString &name)
{
    auto *tree = new QTreeWidget(page);
    tree->setObjectName(name);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    auto *lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(tree);
    return tree;
}

} // namespace

// Qt::Window makes this a window of its own even when a parent is given; the parent then still
// owns it but does not contain it.
TfmAbout::TfmAbout(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("About PL-SQL Editor"));
    resize(560, 440);

    auto *top = new QWidget(this);
    auto *topLay = new QHBoxLayout(top);
    Image1 = new QLabel(top);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(48, 48);
    Image1->setStyleSheet(QStringLiteral("background-color: #1f3f6f;"));
    laTitle = new QLabel(QStringLiteral("QTV Velkora"), top);
    laTitle->setObjectName(QStringLiteral("laTitle"));
    laTitle->setStyleSheet(QStringLiteral("color: navy; font-size: 16px;"));
    topLay->addWidget(Image1);
    topLay->addWidget(laTitle);
    topLay->addStretch();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The pages start without a parent. The addTab calls below hand them to the tab widget, which
    // owns them from then on.
    TabVersion = new QWidget;
    TabVersion->setObjectName(QStringLiteral("TabVersion"));
    TabHints = new QWidget;
    TabHints->setObjectName(QStringLiteral("TabHints"));
    TabStart = new QWidget;
    TabStart->setObjectName(QStringLiteral("TabStart"));
    PageControl1->addTab(TabVersion, QStringLiteral("Version"));
    PageControl1->addTab(TabHints, QStringLiteral("Instalation Hints"));
    PageControl1->addTab(TabStart, QStringLiteral("Start Parameters"));
    PageControl1->setCurrentWidget(TabVersion);

    TreeView1 = newTree(TabVersion, QStringLiteral("TreeView1"));
    // The tree shows the groups exactly in the order written, newest version first, because fill
    // appends and nothing sorts.
    fill(TreeView1,
         {
             {"ver 6.0x",
              {"6.02 Stored login for unattended starts (03.2009)", "6.01 Several installations in one instance"}},
             {"ver 5.0x", {"5.03 Table refresh generator with progress pipe", "5.01 Schema comparison (11.2007)"}},
             {"ver 4.0x",
              {"4.09 Version check of stored source", "4.07 Errors list compiles twice", "4.05 Projects",
               "4.04 Master-detail browser (02.2006)", "4.02 Macros in the editors", "4.01 Command files"}},
             {"ver 3.0x",
              {"3.12 Grants by owner", "3.11 Table structures with dependencies", "3.09 Script runner directives",
               "3.08 Script store in TAVO_UTIL (09.2004)", "3.06 Worksheet history", "3.05 Live queries",
               "3.04 Restricted session", "3.03 Large rollback segment switch", "3.02 PL/SQL editor",
               "3.01 Worksheets in threads (01.2004)"}},
             {"ver 2.3x",
              {"2.39 Blob viewer", "2.37 Explain plan", "2.35 Session date format", "2.33 Alias file",
               "2.31 First release (06.2002)"}},
         });

    twDesc = newTree(TabHints, QStringLiteral("twDesc"));
    // The order of groups and entries counts here: the code after this call finds its item by
    // position, not by text.
    fill(twDesc, {
                     {"Tables",
                      {"Tavo_util.TAVO_HIST   (history)", "Tavo_util.TAVO_PL  (project table)",
                       "tavo_util.TAVO_PL_TPL  (templates)", "tavo_util.TAVO_EXS   (execute scripts)",
                       "Tavo_util.PLAN_TABLE  (for EXPLAIN)", "Tavo_util.TAVO_INST  (instalation manager)",
                       "Tavo_util.VELKORASYS  (system parameters)"}},
                     {"Procedures/Functions", {"Tavo_util.GetMemoFiltExs"}},
                     {"Rights", {"Acces to TAVO_UTIL tables, procedures,functions"}},
                     {"Instalation", {"Instalation file TAVO_PL.SQL"}},
                     {"Files",
                      {"Monitor.ini (default parameters)",
                       "Macro definitions (path and name is defined in MONITOR.INI)"}},
                 });
    // The system parameters table lists the one key the program reads.
    QTreeWidgetItem *tables = twDesc->topLevelItem(0);
    // Adds a third level, which fill cannot produce. Top-level item 0 is "Tables"; it has 7
    // children, so index 7 - 1 = 6 is the VELKORASYS entry. A group placed before "Tables", or a
    // table added after VELKORASYS, would put this key under the wrong item.
    new QTreeWidgetItem(tables->child(tables->childCount() - 1), QStringList(QStringLiteral("oracleVersion")));

    twStart = newTree(TabStart, QStringLiteral("twStart"));
    // Without root decoration and branch images no expand arrows are drawn, so this tree looks
    // like a plain list of commands. The syntax lines are still children and appear when an item
    // is expanded, for example by a double click.
    twStart->setRootIsDecorated(false);
    twStart->setStyleSheet(QStringLiteral("QTreeView::branch { border-image: none; image: none; }"));
    fill(twStart,
         {
             {"Calling Syntax",
              {"tavo_sql COMMAND P1 P2 P3", "tavo_sql @commandfile [user] [password] [alias]",
               "tavo_sql @MU_commandfile : once per installation of TAVO_UTIL.TAVO_INSTALATIONS",
               "CONNECT user password alias (a one-character code in place of the password)",
               "instance.txt: the run is repeated for every alias listed",
               "SAVELOGINDATA, USELOGINDATA, CLEARLOGINDATA, LANGUAGE code"}},
             {"Version Controler ", {"VERSION file owner [types]", "file without extension (.VER is added)"}},
             {"Refreshing Tables", {"REFRESH refreshscript"}},
             {"Execute Script", {"SCRIPT scriptname folder"}},
             {"Checking for Invalid Objects and Compile Them (two time pass)", {"ERRORS [owner|AUDIT]"}},
             {"Show Velkora LOG", {"SHOWLOG kind"}},
             {"Large RolbackSegnent ON/OFF", {"LARGERB ON|OFF [segment]"}},
             {"Restricted Session Enable/Disable", {"RESTRICTEDLOGIN ENABLE|DISABLE [STOP]"}},
             {"Grant rights", {"GRANT owner grantee"}},
             {"Check Previous Version", {"LASTVERSIONCHECK script1,script2,..."}},
             {"Import table(s)", {"IMPORT \"arguments of the import program\""}},
             {"Compare table structures", {"COMPARE sourcefile currentfile [differencefile]"}},
             {"Checking for sistem parameters", {"SISTEM [resultfile]"}},
             {"Executing queries", {"IZVEDISQL queryfile"}},
             {"Checking tables", {"CHECK_TABLES [owner|NULL] [filter|NULL] [CASCADE]"}},
             {"Define owner of the objects", {"OWNER owner"}},
         });

    auto *bottom = new QWidget(this);
    auto *bottomLay = new QHBoxLayout(bottom);
    btExit = new QPushButton(QStringLiteral("&Exit"), bottom);
    btExit->setObjectName(QStringLiteral("btExit"));
    bottomLay->addStretch();
    bottomLay->addWidget(btExit);
    // Closing only hides the window, as no delete-on-close attribute is set here; the object lives
    // on until its owner deletes it.
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(top);
    // The stretch factor gives the extra height to the tabs when the window grows, while the title
    // and button rows keep theirs.
    lay->addWidget(PageControl1, 1);
    lay->addWidget(bottom);

    // There may be no primary screen, and then the position is left to the system. Otherwise the
    // middle of the window is put on the middle of the screen: at 560 by 440 on a 1920 by 1080
    // screen at the origin, (959, 539) - (279, 219) gives (680, 320).
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

} // namespace tavo::workbench
