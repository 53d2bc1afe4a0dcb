/*
 * Shows a dataset in a table view with a themed title row and a narrow strip that marks the
 * current, edited and selected rows. The two header classes turn mouse events into grid cells and
 * ask the grid how to paint, while the grid keeps the press, hover, sizing and moving state in
 * FPaintInfo and FCell. A title cell has y 0 and an x that counts the visible strip as column 0;
 * (-1, -1) stands for no title. Wheel turns move the dataset's current row, and widths set by the
 * user are kept by field name and put back after a model reset.
 */
#include "monitor/shared/cthemeddbgrid.h"

#include "monitor/shared/dialogs.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeader>
#include <QWheelEvent>

#include <algorithm>

namespace tavo::monitor {

namespace {

constexpr int kIndicatorWidth = 12;
// An odd size gives a glyph a middle pixel, 5 of 0 to 10, on which the strokes below are centred.
constexpr int kGlyphSize = 11;
// One notch of the wheel.
constexpr int kWheelDelta = 120;

// The width of a column's title and widest value, up to the limit.
int fittedWidth(const QTableView &grid, int column)
{
    // QTableView declares this method protected while its base class has it public. The cast only
    // changes the access check; the virtual call still runs the table's own measurement.
    const int content = static_cast<const QAbstractItemView &>(grid).sizeHintForColumn(column);
    // The limit is applied last, so a long title is held to it just as a long value is.
    return std::min(TThemedDBGrid::kMaxFitWidth, std::max(grid.horizontalHeader()->sectionSizeHint(column), content));
}

// Runs the drawing function on a transparent pixmap, so the header background shows through around
// the strokes. Antialiasing is off to keep one-pixel lines sharp at this size.
QPixmap glyph(const std::function<void(QPainter &)> &draw)
{
    QPixmap pix(kGlyphSize, kGlyphSize);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing, false);
    draw(p);
    return pix;
}

// Fills a triangle pointing right, twice as high as it is wide. With x 3, y 0 and size 5 its
// corners are (3,0), (8,5) and (3,10).
void triangle(QPainter &p, int x, int y, int size, const QColor &color)
{
    QPainterPath path;
    path.moveTo(x, y);
    path.lineTo(x + size, y + size);
    path.lineTo(x, y + 2 * size);
    path.closeSubpath();
    p.fillPath(path, color);
}

// The indicator glyphs: current row, row in edit, row being inserted, selected
// row, selected current row.
QList<QPixmap> indicatorGlyphs()
{
    // The ig constants used in TThemedIndicator pick glyphs from this list by position, so the
    // order here and those constants must change together.
    return {
        glyph([](QPainter &p) { triangle(p, 3, 0, 5, Qt::black); }),
        glyph([](QPainter &p) {
            p.setPen(Qt::black);
            p.drawLine(5, 1, 5, 9);
            p.drawLine(3, 1, 7, 1);
            p.drawLine(3, 9, 7, 9);
        }),
        glyph([](QPainter &p) {
            p.setPen(Qt::black);
            p.drawLine(5, 1, 5, 9);
            p.drawLine(1, 5, 9, 5);
            p.drawLine(2, 2, 8, 8);
            p.drawLine(2, 8, 8, 2);
        }),
        glyph([](QPainter &p) {
            p.setBrush(Qt::black);
            p.setPen(Qt::NoPen);
            p.drawEllipse(3, 3, 5, 5);
        }),
        glyph([](QPainter &p) {
            triangle(p, 1, 0, 5, Qt::black);
            p.setBrush(Qt::black);
            p.setPen(Qt::NoPen);
            p.drawEllipse(7, 4, 3, 3);
        }),
    };
}

} // namespace

// The title row.
class TThemedTitles : public QHeaderView
{
public:
    explicit TThemedTitles(TThemedDBGrid *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
    {
        // Hover needs mouse moves without a held button, which Qt delivers only with tracking on.
        setMouseTracking(true);
        // Without clickable sections the header emits no sectionClicked, and the grid's
        // titleClicked would not run.
        setSectionsClickable(true);
        setSectionsMovable(true);
        setHighlightSections(false);
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        const TThemedDBGrid::THeaderLook look = m_grid->titleLook(logicalIndex);
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.section = logicalIndex;
        // The caption is drawn by hand further down, so that it can shift when the title is
        // pressed.
        opt.text.clear();
        opt.rect = rect;
        QRect textRect = rect.adjusted(2, 0, -2, 0);
        if (look == TThemedDBGrid::hlPressed) {
            opt.state |= QStyle::State_Sunken | QStyle::State_On;
            // Takes one pixel off each side: a left-aligned caption moves right by one and a
            // right-aligned one moves left. Top and bottom grow equally, so the vertical centre
            // stays. A span of 2 to 97 becomes 3 to 96.
            textRect.adjust(1, -1, -1, 1);
        } else {
            if (look == TThemedDBGrid::hlHot)
                opt.state |= QStyle::State_MouseOver;
            // The frame reaches one pixel past the right and two past the bottom of the clip set
            // below, so what the style draws on those outer edges is cut away.
            opt.rect.adjust(0, 0, 1, 2);
        }
        painter->save();
        painter->setClipRect(rect);
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
        const QString caption = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
        const QVariant align = model() ? model()->headerData(logicalIndex, Qt::Horizontal, Qt::TextAlignmentRole) : QVariant();
        // Only the horizontal part of the model's alignment counts, because the caption is always
        // centred vertically. A model that gives none gets left alignment.
        const Qt::Alignment h = align.isValid() ? Qt::Alignment(align.toInt()) & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
        painter->setFont(font());
        painter->setBrush(Qt::NoBrush);
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(textRect, int(h | Qt::AlignVCenter), caption);
        painter->restore();
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        const QPoint pos = e->position().toPoint();
        m_pressPos = pos;
        m_pressSection = logicalIndexAt(pos);
        m_dragging = false;
        const bool border = onBorder(pos);
        // The grid is told before the base class handles the press, so ColSizing is already set
        // when sizing begins.
        m_grid->MouseDown(e->button(), cellAt(pos), border);
        QHeaderView::mousePressEvent(e);
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        const QPoint pos = e->position().toPoint();
        // A column drag is recognised here by distance: left button held, press begun on a title,
        // no sizing under way. m_dragging lets BeginColumnDrag run once per press.
        if ((e->buttons() & Qt::LeftButton) && !m_dragging && m_pressSection >= 0 && !m_grid->FPaintInfo.ColSizing
            && sectionsMovable() && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragging = true;
            m_grid->BeginColumnDrag();
        }
        m_grid->MouseMove(cellAt(pos));
        QHeaderView::mouseMoveEvent(e);
    }

    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The base class goes first because its release handling emits sectionClicked and
        // sectionMoved. The grid answers those while its press state still stands; MouseUp then
        // clears it.
        QHeaderView::mouseReleaseEvent(e);
        m_pressSection = -1;
        m_dragging = false;
        m_grid->MouseUp();
    }

    void enterEvent(QEnterEvent *e) override
    {
        QHeaderView::enterEvent(e);
        m_grid->MouseEnter(cellAt(e->position().toPoint()));
    }

    void leaveEvent(QEvent *e) override
    {
        QHeaderView::leaveEvent(e);
        m_grid->MouseLeave();
    }

private:
    QPoint cellAt(const QPoint &pos) const
    {
        const int section = logicalIndexAt(pos);
        // Right of the last title there is no section, and the grid gets the cell that stands for
        // none.
        return section < 0 ? QPoint(-1, -1) : m_grid->titleCell(section);
    }

    // Whether the press is on a border between titles, where columns are sized.
    bool onBorder(const QPoint &pos) const
    {
        const int section = logicalIndexAt(pos);
        // Sections that the user cannot size have no border to grab.
        if (section < 0 || sectionResizeMode(section) != QHeaderView::Interactive)
            return false;
        const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
        const int left = sectionViewportPosition(section);
        const int right = left + sectionSize(section);
        // Both ends of a title count, as its left edge sizes the column before it; the first
        // visible title has no such neighbour. With a grip of 4 and a title from 100 to 200,
        // positions up to 103 and from 196 on are border.
        return right - pos.x() <= grip || (pos.x() - left < grip && visualIndex(section) > 0);
    }

    TThemedDBGrid *m_grid;
    QPoint m_pressPos;
    int m_pressSection = -1;
    bool m_dragging = false;
};

// The row indicator.
class TThemedIndicator : public QHeaderView
{
public:
    explicit TThemedIndicator(TThemedDBGrid *grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        // Keeps the user from dragging row heights.
        setSectionResizeMode(QHeaderView::Fixed);
    }

protected:
    // Ignores the contents, so row numbers cannot widen the strip.
    QSize sectionSizeFromContents(int) const override { return {kIndicatorWidth, defaultSectionSize()}; }

    void paintSection(QPainter *painter, const QRect &section, int logicalIndex) const override
    {
        if (!section.isValid())
            return;
        QRect rect = section;
        if (m_grid->layoutDirection() == Qt::RightToLeft)
            rect.adjust(1, 0, 0, 0);
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.section = logicalIndex;
        opt.text.clear();
        // Same overhang as in the title row: the outer right and bottom edges fall outside the
        // clip.
        opt.rect = rect.adjusted(0, 0, 1, 2);
        painter->save();
        painter->setClipRect(section);
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

        const QList<QPixmap> &glyphs = m_grid->FOurIndicators;
        auto drawGlyph = [&](int index, int shift) {
            // An index beyond the list draws nothing instead of reading past its end.
            if (index >= glyphs.size())
                return;
            const QPixmap &g = glyphs[index];
            // Shifting only the left edge also narrows the area used for centring. For a 12 pixel
            // strip and an 11 pixel glyph, shift 0 puts it at offset 0 and shift 1 at offset 1.
            const QRect r = rect.adjusted(shift, 0, 0, 0);
            painter->drawPixmap(r.left() + (r.width() - g.width()) / 2, r.top() + (r.height() - g.height()) / 2, g);
        };
        switch (m_grid->indicatorLook(logicalIndex)) {
        case TThemedDBGrid::ilArrow: {
            // White first, then black one pixel to its left: the arrow's lit edge.
            const int x = rect.left() + 4;
            // The arrow is 11 pixels high and centred, but starts at least 3 below the top. A
            // height of 21 gives 5; a height of 15 would give 2 and is raised to 3.
            const int y = rect.top() + std::max(3, (rect.height() - 11) / 2);
            triangle(*painter, x, y, 5, Qt::white);
            triangle(*painter, x - 1, y, 5, Qt::black);
            break;
        }
        case TThemedDBGrid::ilEdit:
            drawGlyph(TThemedDBGrid::igEdit, 1);
            break;
        case TThemedDBGrid::ilInsert:
            drawGlyph(TThemedDBGrid::igInsert, 1);
            break;
        case TThemedDBGrid::ilMultiDot:
            drawGlyph(TThemedDBGrid::igMultiDot, 0);
            break;
        case TThemedDBGrid::ilNone:
            break;
        }
        painter->restore();
    }

private:
    TThemedDBGrid *m_grid;
};

TThemedDBGrid::TThemedDBGrid(QWidget *parent) : QTableView(parent), FOurIndicators(indicatorGlyphs())
{
    // Both headers are replaced before anything is set or connected below, since those calls act
    // on whichever header is installed at that moment.
    setHorizontalHeader(new TThemedTitles(this));
    setVerticalHeader(new TThemedIndicator(this));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setFixedWidth(kIndicatorWidth);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TThemedDBGrid::titleClicked);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &TThemedDBGrid::ColumnMoved);
    // Qt emits this for resizes made in code as well as for those made by the user;
    // m_applyingWidths tells them apart in ColWidthsChanged.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { ColWidthsChanged(column, width); });
}

void TThemedDBGrid::SetDataSource(ora::TOracleDataModel *model)
{
    // Setting the same model again must not connect its signals a second time.
    if (model == m_model)
        return;
    if (m_model) {
        // Nothing of the old source may move this grid any more.
        disconnect(m_model, nullptr, this, nullptr);
        if (m_model->DataSet())
            disconnect(m_model->DataSet(), nullptr, this, nullptr);
    }
    m_model = model;
    setModel(model);
    if (!model)
        return;
    model->followView(this);
    // Connected after setModel, so the view and its headers have handled the reset first and the
    // new columns exist when their widths are set.
    connect(model, &QAbstractItemModel::modelReset, this, &TThemedDBGrid::reapplyColumnWidths);
    // Rows that arrive later may widen a column but not shrink it, so columns do not jump back and
    // forth while data is loaded.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { fitColumnsToContent(true); });
    // A refused edit or move is told as the dataset tells it.
    connect(model, &ora::TOracleDataModel::errorOccurred, this, [](const QString &message) { ShowMessage(message); });
    // The model may already hold data, in which case no reset would come to trigger this.
    reapplyColumnWidths();
    // The grid starts on the dataset's current row.
    if (const ora::TOracleDataSet *ds = DataSet(); ds && ds->Active() && ds->CurrentRow() >= 0
        && ds->CurrentRow() < model->rowCount())
        selectionModel()->setCurrentIndex(model->index(ds->CurrentRow(), 0), QItemSelectionModel::NoUpdate);
}

ora::TOracleDataSet *TThemedDBGrid::DataSet() const
{
    // Null when no source is set, so callers test the result before using it.
    return m_model ? m_model->DataSet() : nullptr;
}

void TThemedDBGrid::SetAllowTitleClick(bool on)
{
    FAllowTitleClick = on;
    horizontalHeader()->viewport()->update();
}

void TThemedDBGrid::SetMultiSelect(bool on)
{
    // The selection mode is the only record of this setting; MultiSelect reads it back from there.
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    verticalHeader()->viewport()->update();
}

bool TThemedDBGrid::MultiSelect() const
{
    return selectionMode() == QAbstractItemView::ExtendedSelection;
}

int TThemedDBGrid::indicatorOffset() const
{
    // Difference between a cell's x and the model column: with the strip visible column 0 is cell
    // 1, with it hidden cell 0.
    return verticalHeader()->isHidden() ? 0 : 1;
}

bool TThemedDBGrid::isTitleOfDataColumn(const QPoint &cell) const
{
    // With the strip visible and three columns, cells 1 to 3 of row 0 qualify. Cell 0 is the
    // strip's corner, and (-1, -1) fails on its row.
    return cell.y() == 0 && !horizontalHeader()->isHidden() && cell.x() >= indicatorOffset()
        && model() && cell.x() - indicatorOffset() < model()->columnCount();
}

TThemedDBGrid::THeaderLook TThemedDBGrid::titleLook(int column) const
{
    const int idx = column + indicatorOffset();
    // Pressed wins over hot, and shows only while title clicks are allowed.
    if (FPaintInfo.ColPressedIdx == idx && FPaintInfo.ColPressedIdx >= 0 && FAllowTitleClick)
        return hlPressed;
    return FPaintInfo.MouseInCol == idx ? hlHot : hlNormal;
}

TThemedDBGrid::TIndicatorLook TThemedDBGrid::indicatorLook(int row) const
{
    const ora::TOracleDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return ilNone;
    // The current row is tested before the selection, so a row that is both shows its arrow or
    // edit mark and not the dot.
    if (row == ds->CurrentRow()) {
        switch (ds->State()) {
        case ora::dsEdit:
            return ilEdit;
        case ora::dsInsert:
            return ilInsert;
        default:
            return ilArrow;
        }
    }
    if (MultiSelect() && selectionModel() && selectionModel()->isRowSelected(row, QModelIndex()))
        return ilMultiDot;
    return ilNone;
}

void TThemedDBGrid::repaintCell(const QPoint &cell)
{
    if (cell.x() < 0 || cell.y() < 0)
        return;
    if (cell.y() == 0) {
        const int column = cell.x() - indicatorOffset();
        // Qt's slot for changed header data repaints just this section. The strip's corner gives
        // column -1 and is left out.
        if (column >= 0)
            horizontalHeader()->headerDataChanged(Qt::Horizontal, column, column);
        return;
    }
    viewport()->update();
}

void TThemedDBGrid::MouseDown(Qt::MouseButton button, const QPoint &cell, bool onBorder)
{
    // A press on a border starts sizing and must not mark the title as pressed, so the rest is
    // skipped.
    FPaintInfo.ColSizing = onBorder;
    if (FPaintInfo.ColSizing)
        return;
    FPaintInfo.ColPressedIdx = -1;
    FPaintInfo.ColPressed = false;
    if (FAllowTitleClick)
        FPaintInfo.MouseInCol = -1;
    if (button == Qt::LeftButton && isTitleOfDataColumn(cell) && FAllowTitleClick) {
        FPaintInfo.ColPressed = true;
        FPaintInfo.ColPressedIdx = cell.x();
    }
    // FCell is still the previous cell here. It is repainted to drop its old look before the new
    // cell takes its place.
    repaintCell(FCell);
    FCell = cell;
    repaintCell(FCell);
}

void TThemedDBGrid::MouseMove(const QPoint &cell)
{
    // The highlight stays frozen while a column is sized or dragged, although the pointer passes
    // over other titles.
    if (FPaintInfo.ColSizing || FPaintInfo.ColMoving)
        return;
    const int hot = isTitleOfDataColumn(cell) ? cell.x() : -1;
    // Nothing changed since the last move, so no repaint is spent on it.
    if (hot == FPaintInfo.MouseInCol && cell == FCell)
        return;
    FPaintInfo.MouseInCol = hot;
    repaintCell(FCell);
    repaintCell(cell);
    FCell = cell;
}

void TThemedDBGrid::MouseUp()
{
    // Releases the freeze that MouseMove obeys. MouseInCol is kept, so the title under the pointer
    // stays hot after a click.
    FPaintInfo.ColSizing = false;
    FPaintInfo.ColMoving = false;
    FPaintInfo.ColPressedIdx = -1;
    FCell = {-1, -1};
    horizontalHeader()->viewport()->update();
    viewport()->update();
}

void TThemedDBGrid::MouseEnter(const QPoint &cell)
{
    // Only repaints; the hot column itself is set by MouseMove.
    if (isTitleOfDataColumn(cell))
        repaintCell(cell);
}

void TThemedDBGrid::MouseLeave()
{
    // Must come before FCell is reset, or the cell to repaint is lost.
    repaintCell(FCell);
    FCell = {-1, -1};
    FPaintInfo.MouseInCol = -1;
    FPaintInfo.ColPressedIdx = -1;
    horizontalHeader()->viewport()->update();
}

void TThemedDBGrid::titleClicked(int column)
{
    // Emitted whether or not FAllowTitleClick is set, which governs just the pressed look. The
    // press mark is cleared after the handlers have run.
    emit TitleClick(column);
    if (FAllowTitleClick) {
        FPaintInfo.ColPressed = false;
        FPaintInfo.ColPressedIdx = -1;
        repaintCell(FCell);
    }
}

void TThemedDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The strip's marks depend on the current row, so the old and the new row both need
    // repainting.
    verticalHeader()->viewport()->update();
    if (current.column() != previous.column())
        ColExit();
}

void TThemedDBGrid::ColExit()
{
    FPaintInfo.MouseInCol = -1;
    repaintCell(FCell);
}

void TThemedDBGrid::BeginColumnDrag()
{
    // Ended by ColumnMoved, or by MouseUp when the column is dropped back in its own place and no
    // move is signalled.
    FPaintInfo.ColMoving = horizontalHeader()->sectionsMovable();
}

void TThemedDBGrid::ColumnMoved()
{
    FPaintInfo.ColMoving = false;
    horizontalHeader()->viewport()->update();
}

void TThemedDBGrid::ColWidthsChanged(int column, int width)
{
    // Widths set by the grid itself are not the user's choice and must not be stored.
    if (m_applyingWidths || !m_model)
        return;
    const int field = m_model->fieldOfColumn(column);
    ora::TOracleDataSet *ds = DataSet();
    if (field < 0 || !ds || !ds->Active())
        return;
    // Keyed by the field name in upper case and not by position, so a width survives reordered
    // columns and a reopened query with other fields.
    m_columnWidths.insert(ds->Fields(field).FieldName().toUpper(), width);
}

void TThemedDBGrid::reapplyColumnWidths()
{
    // Fitting comes first and passes over fields with a stored width; the loop below then sets
    // those.
    fitColumnsToContent(false);
    ora::TOracleDataSet *ds = DataSet();
    if (!m_model || !ds || !ds->Active() || m_columnWidths.isEmpty())
        return;
    m_applyingWidths = true;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int field = m_model->fieldOfColumn(c);
        // Negative means that there is no field or no stored width, and the column keeps its
        // fitted size.
        const int width = field < 0 ? -1 : ColumnWidth(ds->Fields(field).FieldName());
        if (width >= 0 && horizontalHeader()->sectionSize(c) != width)
            horizontalHeader()->resizeSection(c, width);
    }
    m_applyingWidths = false;
}

void TThemedDBGrid::fitColumnsToContent(bool widenOnly)
{
    ora::TOracleDataSet *ds = DataSet();
    if (!m_model || !ds || !ds->Active())
        return;
    m_applyingWidths = true;
    QHeaderView *titles = horizontalHeader();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int field = m_model->fieldOfColumn(c);
        // A width chosen by the user outranks the content.
        if (field < 0 || ColumnWidth(ds->Fields(field).FieldName()) >= 0)
            continue;
        const int width = fittedWidth(*this, c);
        // With widenOnly a column of 80 grows to a fitted 120, but stays at 80 when the fit is 60.
        if (!widenOnly || width > titles->sectionSize(c))
            titles->resizeSection(c, width);
    }
    m_applyingWidths = false;
}

// Variant for a plain table view: it sets each column, widening or shrinking, and knows no stored
// widths. On a TThemedDBGrid with an open dataset the changed widths would be recorded as the
// user's, since m_applyingWidths is not raised.
void fitColumnsToContent(QTableView &grid)
{
    for (int c = 0; grid.model() && c < grid.model()->columnCount(); ++c)
        grid.horizontalHeader()->resizeSection(c, fittedWidth(grid, c));
}

void TThemedDBGrid::mousePressEvent(QMouseEvent *event)
{
    // A press among the rows is no title press, so it clears any earlier title mark.
    MouseDown(event->button(), QPoint(-1, -1), false);
    QTableView::mousePressEvent(event);
}

void TThemedDBGrid::mouseMoveEvent(QMouseEvent *event)
{
    // Takes the highlight off the titles once the pointer is over the rows.
    MouseMove(QPoint(-1, -1));
    QTableView::mouseMoveEvent(event);
}

void TThemedDBGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    MouseUp();
}

void TThemedDBGrid::leaveEvent(QEvent *event)
{
    QTableView::leaveEvent(event);
    MouseLeave();
}

int TThemedDBGrid::VisibleRowCount() const
{
    // Whole rows at the default height: a viewport of 310 with rows of 20 gives 15, and the partly
    // shown row is not counted.
    const int h = verticalHeader()->defaultSectionSize();
    return h > 0 ? viewport()->height() / h : 0;
}

void TThemedDBGrid::wheelEvent(QWheelEvent *event)
{
    DoMouseWheel(event->modifiers(), event->angleDelta().y());
    // The base class is not called, so the view does not scroll by itself, and accepting keeps the
    // event from the parent widget.
    event->accept();
}

void TThemedDBGrid::DoMouseWheel(Qt::KeyboardModifiers shift, int delta)
{
    // A row being edited or inserted is given up before the grid moves.
    if (ora::TOracleDataSet *ds = DataSet(); ds && ds->Active()
        && (ds->State() == ora::dsEdit || ds->State() == ora::dsInsert)) {
        // If the cancel is stopped or fails, the method returns before this turn is counted, and
        // the dataset stays on its row.
        try {
            ds->Cancel();
        } catch (const ora::EAbort &) {
            return;
        } catch (const ora::EDatabaseError &e) {
            ShowMessage(e.Message());
            return;
        }
    }
    // Fine-grained wheels send less than a notch at a time, so the parts are summed: three turns
    // of 40 make one step. A turn of 300 makes two steps and leaves 60 for the next event.
    m_wheelDelta += delta;
    while (m_wheelDelta >= kWheelDelta) {
        m_wheelDelta -= kWheelDelta;
        DoMouseWheelUp(shift);
    }
    while (m_wheelDelta <= -kWheelDelta) {
        m_wheelDelta += kWheelDelta;
        DoMouseWheelDown(shift);
    }
}

bool TThemedDBGrid::DoMouseWheelDown(Qt::KeyboardModifiers shift)
{
    if (!isEnabled() || !isVisible())
        return false;
    // Shift moves one row, Ctrl a page less one row so that a row of the old page stays as an
    // anchor, and a plain notch two rows. With 15 visible rows the page step is 14.
    if (shift & Qt::ShiftModifier)
        moveDataSet(1);
    else if (shift & Qt::ControlModifier)
        moveDataSet(VisibleRowCount() - 1);
    else
        moveDataSet(2);
    return true;
}

bool TThemedDBGrid::DoMouseWheelUp(Qt::KeyboardModifiers shift)
{
    if (!isEnabled() || !isVisible())
        return false;
    // Shift is tested first and wins over Ctrl; the page step needs Ctrl without Alt or Meta.
    if (shift & Qt::ShiftModifier)
        moveDataSet(-1);
    else if ((shift & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == Qt::ControlModifier)
        moveDataSet(-(VisibleRowCount() - 1));
    else
        moveDataSet(-2);
    return true;
}

void TThemedDBGrid::moveDataSet(int distance)
{
    ora::TOracleDataSet *ds = DataSet();
    // A distance of 0 arises from the page step when just one row is visible.
    if (!ds || !ds->Active() || distance == 0)
        return;
    try {
        // Called from a wheel event, and exceptions must not pass through Qt's event loop, so the
        // dataset's errors are caught here and shown.
        ds->MoveBy(distance);
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    } catch (const ora::EDatabaseError &e) {
        ShowMessage(e.Message());
    } catch (const ora::EAbort &) {
        // A handler of the dataset stopped the move.
    }
}

} // namespace tavo::monitor
