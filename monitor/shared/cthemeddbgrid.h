#pragma once
// The data grid of every TAVO_MON form: a table over a dataset's grid model
// whose title row and row indicator are drawn in the style's header look
// (normal, hot under the mouse, pressed while a title is held down), with the
// indicator glyphs for the current row (arrow, edit, insert) and selected rows,
// and a mouse wheel that moves the dataset itself.
#include "oracle/dataset/oracledatamodel.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QTableView>

namespace tavo::monitor {

// Paint state of the title row. Title indexes count the indicator column: a
// data column's index is its column number plus 1 while the indicator shows.
struct TPaintInfo
{
    int MouseInCol = -1;     // title under the mouse, -1 none
    bool ColPressed = false; // a title is held down
    int ColPressedIdx = -1;  // the title held down, -1 none
    bool ColSizing = false;  // a column border is being dragged
    bool ColMoving = false;  // a column is being dragged to a new place
};

class TThemedDBGrid : public QTableView
{
    Q_OBJECT
public:
    enum THeaderLook { hlNormal, hlHot, hlPressed };
    enum TIndicatorLook { ilNone, ilArrow, ilEdit, ilInsert, ilMultiDot };
    // Glyphs of the indicator image list, in its order.
    enum TIndicatorGlyph { igArrow, igEdit, igInsert, igMultiDot, igMultiArrow };

    explicit TThemedDBGrid(QWidget *parent = nullptr);

    // The grid's data source; the grid and the dataset keep the same current row.
    void SetDataSource(ora::TOracleDataModel *model);
    ora::TOracleDataModel *DataSource() const { return m_model; }
    ora::TOracleDataSet *DataSet() const;

    // A title click shows the pressed look (the title-click signal comes either way).
    bool AllowTitleClick() const { return FAllowTitleClick; }
    void SetAllowTitleClick(bool on);

    // Several rows can be selected (a click selects one row, Ctrl-click adds
    // one); selected rows other than the current one show the selection glyph.
    void SetMultiSelect(bool on);
    bool MultiSelect() const;

    const TPaintInfo &PaintInfo() const { return FPaintInfo; }
    const QList<QPixmap> &Indicators() const { return FOurIndicators; }
    // The last cell under the mouse in title-row coordinates (column with the
    // indicator, row 0 the titles), (-1, -1) none.
    QPoint Cell() const { return FCell; }

    // How the title of a data column and the indicator of a data row are drawn now.
    THeaderLook titleLook(int column) const;
    TIndicatorLook indicatorLook(int row) const;

    // Data rows that fit the grid whole.
    int VisibleRowCount() const;
    // The width a column of this field keeps across reopening, -1 when none was set.
    int ColumnWidth(const QString &fieldName) const { return m_columnWidths.value(fieldName.toUpper(), -1); }
    // Columns the user has not sized take the width of their title and their
    // widest value, up to this many pixels; a longer value shows its start.
    static constexpr int kMaxFitWidth = 400;

signals:
    // A title was clicked (column of the model).
    void TitleClick(int column);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    friend class TThemedTitles;
    friend class TThemedIndicator;

    int indicatorOffset() const;
    QPoint titleCell(int column) const { return {column + indicatorOffset(), 0}; }
    bool isTitleOfDataColumn(const QPoint &cell) const;
    void repaintCell(const QPoint &cell);

    void MouseDown(Qt::MouseButton button, const QPoint &cell, bool onBorder);
    void MouseMove(const QPoint &cell);
    void MouseUp();
    void MouseEnter(const QPoint &cell);
    void MouseLeave();
    void titleClicked(int column);
    void ColExit();
    void BeginColumnDrag();
    void ColumnMoved();
    void ColWidthsChanged(int column, int width);
    void reapplyColumnWidths();
    // Sizes the columns without a width of the user's to their content; only
    // widens them when rows are added to what the grid shows.
    void fitColumnsToContent(bool widenOnly);

    void DoMouseWheel(Qt::KeyboardModifiers shift, int delta);
    bool DoMouseWheelDown(Qt::KeyboardModifiers shift);
    bool DoMouseWheelUp(Qt::KeyboardModifiers shift);
    void moveDataSet(int distance);

    QList<QPixmap> FOurIndicators;
    TPaintInfo FPaintInfo;
    QPoint FCell{-1, -1};
    bool FAllowTitleClick = true;
    QPointer<ora::TOracleDataModel> m_model;
    QHash<QString, int> m_columnWidths;
    bool m_applyingWidths = false;
    int m_wheelDelta = 0;
};

// Sizes every column of a grid to its title and widest value, up to
// TThemedDBGrid::kMaxFitWidth, as the themed grid sizes its own: for the
// string grids that a form fills itself.
void fitColumnsToContent(QTableView &grid);

} // namespace tavo::monitor
