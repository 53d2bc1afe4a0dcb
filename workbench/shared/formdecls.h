#pragma once
// The widgets and data-access classes the workbench's form headers hold by
// pointer, declared once; a form's source includes what it uses.
class QAction;
class QCheckBox;
class QComboBox;
class QEventLoop;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStatusBar;
class QTableView;
class QTableWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QsciScintilla;

namespace tavo::ora {
class TOracleDataModel;
class TOracleDataSet;
class TOracleFieldMapper;
class TOracleNavigator;
class TOracleQuery;
class TOracleSession;
} // namespace tavo::ora
