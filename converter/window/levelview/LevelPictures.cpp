/*
 * Shows the levels of the file list's current entry as a grid of thumbnails and, one at a time, in
 * a larger window. Choosing an entry starts a read on the reading pool; its result goes back to
 * the list as a summary and into the model that the grid and the viewer share. Small levels are
 * painted directly, while large ones are painted on the pool into a cache, whose Ready signal
 * makes the widgets ask again. Results of work that has been replaced are recognised by comparing
 * watcher pointers and dropped. A splitter at the end places the list beside this pane and divides
 * the width between them.
 */
#include "LevelPictures.h"

#include <QtConcurrent/qtconcurrenttask.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <utility>

#include "FileListBox.h"
#include "LevelPainter.h"
#include "caisson/list_texts.h"
#include "caisson/sysutils.h"
#include "placement.h"
#include "settings.h"
#include "vcl/bytes.h"

namespace levelview {

namespace {

constexpr QSize kPicture{128, 96};
constexpr int kMargin = 5;

// The thread pool's order: the collection shown first, then the pictures,
// the last asked for first (what is on the screen now), then the details of
// the file list (priority 0).
constexpr int kPreviewPriority = std::numeric_limits<int>::max();
// One below the preview's priority, so that the growing count of pictures asked for can never
// reach or pass it.
constexpr int kMostPicturePriority = kPreviewPriority - 1;
// Levels up to this many tiles are painted whenever they are shown.
constexpr std::size_t kMostTilesPaintedAtOnce = 64 * 64;
// Paintings asked for beyond this many drop the oldest not yet started.
constexpr std::size_t kMostPaintings = 256;

// Paints a level directly or from the cache, by its number of tiles. A picture not in the cache is
// asked for by the lookup itself, so the caller needs only to repaint when Ready names this index.
// The pointer from the cache is used at once and not kept, since a later insertion may evict the
// picture.
void PaintLevelAt(QPainter& painter, const LevelListModel& model, int index, const QRectF& rect) {
    const caisson::CollectionLevels& levels = model.Levels();
    const auto i = static_cast<std::size_t>(index);
    if (!LevelPictureCache::PaintedAhead(levels, i)) {
        PaintLevel(painter, rect, levels.Rows(i), levels.ColumnCount(i));
        return;
    }
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    if (const QImage* picture = model.Pictures().Picture(index, rect.size().toSize(), scale)) {
        painter.drawImage(rect.topLeft(), *picture);
        return;
    }
    // While it is painted: a faint card in its place.
    painter.fillRect(rect, QColor(128, 128, 128, 32));
}

// A card per level: its picture above, its number and size below. Only the
// items the view asks for are painted, each straight from the rows.
class ThumbnailDelegate : public QStyledItemDelegate {
  public:
    ThumbnailDelegate(const LevelListModel* model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model) {}

    // Three margins in height: above the picture, between picture and caption, and below the
    // caption. With a font 16 pixels high a card is 138 by 127. The size depends on the font
    // alone, which the view's uniform item sizes rely on.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return QSize(kPicture.width() + 2 * kMargin,
                     kPicture.height() + QFontMetrics(option.font).height() + 3 * kMargin);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The selection as a tinted card, the same whether or not the grid
        // has the focus, so that the caption stays readable.
        const bool selected = opt.state & QStyle::State_Selected;
        if (selected || (opt.state & QStyle::State_MouseOver)) {
            QColor tint = opt.palette.color(QPalette::Active, QPalette::Highlight);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            // The pen is made before the tint gets its alpha, so the border stays solid while the
            // fill is faint.
            painter->setPen(selected ? QPen(tint, 1.5) : Qt::NoPen);
            tint.setAlphaF(selected ? 0.22f : 0.1f);
            painter->setBrush(tint);
            painter->drawRoundedRect(QRectF(opt.rect).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
            painter->restore();
        }

        if (opt.state & QStyle::State_HasFocus) {
            // The current card of the focused grid: a stronger border.
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(
                QPen(opt.palette.color(QPalette::Active, QPalette::Highlight).darker(140), 2.5));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(opt.rect).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
            painter->restore();
        }
        const QRect card = opt.rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
        const QRect picture(card.topLeft(), QSize(card.width(), kPicture.height()));
        PaintLevelAt(*painter, *model_, index.row(), picture);

        const QColor text = opt.palette.color(QPalette::Text);
        QColor muted = text;
        muted.setAlphaF(0.65f);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. With a 16 pixel
        // font the card's rows are 0 to 116 and the picture's 0 to 95, so the caption starts at
        // 100, is 17 high and ends at 116 with the card.
        const QRect caption(card.left(), picture.bottom() + kMargin, card.width(),
                            card.bottom() - picture.bottom() - kMargin + 1);
        painter->save();
        QFont bold = opt.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(text);
        painter->drawText(caption, Qt::AlignLeft | Qt::AlignVCenter,
                          QString::number(index.row() + 1));
        painter->setFont(opt.font);
        painter->setPen(muted);
        painter->drawText(
            caption, Qt::AlignRight | Qt::AlignVCenter,
            LevelListModel::SizeText(model_->Levels(), static_cast<std::size_t>(index.row())));
        painter->restore();
    }

  private:
    const LevelListModel* model_;
};

}  // namespace

// The limit and the costs given to insert are both in KB, so this is 64 MB of pixels. A thumbnail
// of 128 by 96 at scale 1 takes 48 KB, at scale 2 it takes 192 KB.
LevelPictureCache::LevelPictureCache(QObject* parent)
    : QObject(parent), pictures_(64 * 1024) {}  // KB

// Cancelling keeps tasks that have not started from running. One already running finishes by
// itself; it works on its own reference to the levels and not on this object.
LevelPictureCache::~LevelPictureCache() {
    for (Painter* painter : std::as_const(painting_)) painter->cancel();
}

// Counts the whole grid, columns times rows, whatever the cells hold: 64 by 64 is still painted
// directly, 65 by 64 is 4160 tiles and goes to the pool.
bool LevelPictureCache::PaintedAhead(const caisson::CollectionLevels& levels, std::size_t index) {
    return levels.ColumnCount(index) * levels.RowCount(index) > kMostTilesPaintedAtOnce;
}

// Pictures are keyed by level index, which means another level once the collection changes, so
// everything painted or asked for must go. With painting_ emptied, a finished signal still to come
// from an old watcher finds no match and is ignored.
void LevelPictureCache::SetLevels(std::shared_ptr<const caisson::CollectionLevels> levels) {
    for (Painter* painter : std::as_const(painting_)) {
        painter->cancel();
        painter->deleteLater();
    }
    painting_.clear();
    asked_.clear();
    pictures_.clear();
    levels_ = std::move(levels);
}

// Returns the picture if it is in the cache; otherwise returns null and makes sure that it is
// being painted. Repeated calls while it is under way start nothing new. Null also comes back for
// an index out of range or an empty size, and then no Ready follows.
const QImage* LevelPictureCache::Picture(int index, QSize size, qreal scale) {
    if (!levels_ || index < 0 || static_cast<std::size_t>(index) >= levels_->Count() ||
        size.isEmpty())
        return nullptr;
    // The scale is kept in whole hundredths, 1.25 as 125, so that keys compare exactly. The same
    // level at another size or scale is a separate picture.
    const Key key{index, size.width(), size.height(), qRound(scale * 100)};
    if (const QImage* picture = pictures_.object(key)) return picture;
    if (painting_.contains(key)) return nullptr;

    // asked_ holds the keys in the order they were asked for, so its front is the oldest.
    // Scrolling quickly through large levels thus leaves a bounded queue; a dropped picture is
    // asked for again when its card is next painted.
    if (asked_.size() >= kMostPaintings) {
        const Key oldest = asked_.front();
        asked_.pop_front();
        if (Painter* painter = painting_.take(oldest)) {
            painter->cancel();
            painter->deleteLater();
        }
    }
    auto* painter = new Painter(this);
    painting_.insert(key, painter);
    asked_.push_back(key);
    // Connected before setFuture, so that a task that finishes quickly cannot do so unnoticed.
    connect(painter, &Painter::finished, this, [this, key, painter] {
        // The key may have been dropped and asked for again since, and then belongs to a newer
        // watcher. Comparing the pointer, not just the key, keeps the old one from removing the
        // new one's entry.
        if (painting_.value(key) != painter) return;
        painting_.remove(key);
        if (const auto asked = std::find(asked_.begin(), asked_.end(), key); asked != asked_.end())
            asked_.erase(asked);
        painter->deleteLater();
        // A cancelled watcher also reports finished but may hold no result, so this check must
        // come before result().
        if (painter->isCanceled()) return;
        const QImage picture = painter->result();
        // The cache takes ownership of the new image. Its cost is at least 1, as an image under 1
        // KB would otherwise count as nothing towards the limit.
        pictures_.insert(key, new QImage(picture),
                         std::max<qsizetype>(1, picture.sizeInBytes() / 1024));
        emit Ready(key.index);
    });
    // The task holds the levels, so that they outlive a new collection.
    painter->setFuture(QtConcurrent::task([levels = levels_, key, size, scale] {
                           const auto i = static_cast<std::size_t>(key.index);
                           return LevelPicture(levels->Rows(i), levels->ColumnCount(i), size,
                                               scale);
                       })
                           .onThreadPool(ReadingPool())
                           .withPriority(std::min(++asks_, kMostPicturePriority))
                           .spawn());
    return nullptr;
}

// The cache is given the levels inside the reset, before the views hear of its end: they may
// repaint then, and must not be handed a picture of the old collection under the same index.
void LevelListModel::SetLevels(std::shared_ptr<const caisson::CollectionLevels> levels) {
    beginResetModel();
    levels_ = std::move(levels);
    pictures_->SetLevels(levels_);
    endResetModel();
}

// levels_ must not be null here. The pane keeps to this by setting an empty collection when there
// is nothing to show.
int LevelListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(levels_->Count());
}

QString LevelListModel::SizeText(const caisson::CollectionLevels& levels, std::size_t index) {
    return QString::fromStdString(
        caisson::LevelSizeText(levels.ColumnCount(index), levels.RowCount(index)));
}

QVariant LevelListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return QStringLiteral("%1: %2")
            .arg(index.row() + 1)
            .arg(SizeText(*levels_, static_cast<std::size_t>(index.row())));
    return {};
}

// Ready carries only the level's index, so a finished thumbnail of the shown level also causes a
// repaint here; the canvas then looks up its own size.
LevelCanvas::LevelCanvas(const LevelListModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(160, 120);
    connect(&model->Pictures(), &LevelPictureCache::Ready, this, [this](int index) {
        if (index == level_) update();
    });
}

void LevelCanvas::SetLevel(int index) {
    level_ = index;
    update();
}

void LevelCanvas::paintEvent(QPaintEvent*) {
    // The level number can be left over from a longer collection, or none may be set yet; nothing
    // is drawn then.
    if (level_ < 0 || level_ >= model_->rowCount()) return;
    QPainter painter(this);
    PaintLevelAt(painter, *model_, level_, QRectF(rect()).adjusted(8, 8, -8, -8));
}

LevelViewer::LevelViewer(const LevelListModel* model, QWidget* parent)
    : QDialog(parent), model_(model) {
    setObjectName("LevelViewer");
    setSizeGripEnabled(true);
    resize(640, 520);
    // Centred on the main window, each time it is shown, within the screen.
    placement::KeepOuterRect(this, [this](const QRect&, const QRect& outer) {
        // Only the size of the outer rectangle is kept and its centre is replaced. Without a
        // parent the centre stays where it was.
        QRect centred(QPoint(), outer.size());
        const QWidget* parent = parentWidget();
        centred.moveCenter(parent ? placement::OuterRectOf(parent->window()).center()
                                  : outer.center());
        return centred;
    });
    caption_ = new QLabel;
    caption_->setObjectName("LevelViewerCaption");
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    canvas_ = new LevelCanvas(model, this);
    auto* hint = new QLabel(QStringLiteral(
        "Left, Right, Page Up, Page Down: previous and next level · Home, End: first and last · "
        "Escape: close"));
    hint->setWordWrap(true);
    hint_ = hint;
    QuietHint();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption_);
    layout->addWidget(canvas_, 1);
    layout->addWidget(hint);
}

// The hint quieter than the caption, but not in the desktop's placeholder
// colour, which is often too faint to read; it follows the palette.
void LevelViewer::QuietHint() {
    // Starts from the dialog's palette, not the hint's: the hint has colours of its own from the
    // last call, and would keep them after the desktop's change.
    QPalette quiet = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        QColor colour = quiet.color(group, QPalette::WindowText);
        colour.setAlphaF(0.7f);
        quiet.setColor(group, QPalette::WindowText, colour);
    }
    hint_->setPalette(quiet);
}

void LevelViewer::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) QuietHint();
}

// An index past either end stays at the nearest level, so stepping does not wrap: with 10 levels,
// -1 shows the first and 10 the last. The empty case must return first, since clamp needs its
// upper bound not to be below its lower one. LevelShown lets the grid follow, so closing the
// viewer leaves the last level seen current there.
void LevelViewer::ShowLevel(int index) {
    const int count = model_->rowCount();
    if (count == 0) return;
    index = std::clamp(index, 0, count - 1);
    canvas_->SetLevel(index);
    const caisson::CollectionLevels& levels = model_->Levels();
    const auto at = static_cast<std::size_t>(index);
    caption_->setText(QString::fromStdString(caisson::LevelCaption(
        at, static_cast<std::size_t>(count), levels.ColumnCount(at), levels.RowCount(at))));
    setWindowTitle(QStringLiteral("%1 · level %2").arg(CollectionName).arg(index + 1));
    emit LevelShown(index);
}

void LevelViewer::keyPressEvent(QKeyEvent* event) {
    const int level = canvas_->Level();
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_PageUp:
            ShowLevel(level - 1);
            return;
        case Qt::Key_Right:
        case Qt::Key_PageDown:
            ShowLevel(level + 1);
            return;
        case Qt::Key_Home:
            ShowLevel(0);
            return;
        case Qt::Key_End:
            ShowLevel(model_->rowCount() - 1);
            return;
        default:
            // Escape is handled by QDialog, which closes the viewer, so unhandled keys must reach
            // it.
            QDialog::keyPressEvent(event);
    }
}

LevelPicturesPane::LevelPicturesPane(FileListBox* list, QWidget* parent)
    : QWidget(parent), list_(list) {
    setObjectName("LevelPictures");
    model_ = new LevelListModel(this);
    connect(&model_->Pictures(), &LevelPictureCache::Ready, this, [this](int index) {
        const QModelIndex at = model_->index(index);
        Thumbnails->update(at);
    });

    Caption = new QLabel;
    Caption->setObjectName("LevelPicturesCaption");
    Caption->setTextFormat(Qt::PlainText);
    Caption->setContentsMargins(6, 4, 6, 4);
    // An explicit minimum takes the place of the label's own size hint, so that a long file name
    // cannot keep the pane from being narrowed.
    Caption->setMinimumWidth(1);
    Caption->setWordWrap(true);
    connect(Caption, &QLabel::linkActivated, this, [this] { emit SplitModeWanted(); });

    Thumbnails = new QListView;
    Thumbnails->setObjectName("LevelThumbnails");
    Thumbnails->setModel(model_);
    Thumbnails->setItemDelegate(new ThumbnailDelegate(model_, Thumbnails));
    Thumbnails->setViewMode(QListView::ListMode);
    Thumbnails->setFlow(QListView::LeftToRight);
    Thumbnails->setWrapping(true);
    Thumbnails->setLayoutMode(QListView::Batched);
    // Up to this many levels are laid out in a single batch; only what lies beyond it waits for
    // later ones.
    Thumbnails->setBatchSize(100000);
    Thumbnails->setMovement(QListView::Static);
    Thumbnails->setResizeMode(QListView::Adjust);
    Thumbnails->setUniformItemSizes(true);
    Thumbnails->setSpacing(2);
    Thumbnails->setSelectionMode(QAbstractItemView::SingleSelection);
    Thumbnails->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    Thumbnails->verticalScrollBar()->setSingleStep(24);

    Viewer = new LevelViewer(model_, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Caption);
    layout->addWidget(Thumbnails, 1);

    connect(Thumbnails, &QAbstractItemView::activated, this, [this] { ViewCurrentLevel(); });
    connect(Viewer, &LevelViewer::LevelShown, this,
            [this](int level) { Thumbnails->setCurrentIndex(model_->index(level)); });
    connect(list_, &QListWidget::currentItemChanged, this, [this] { ShowCurrentEntry(); });
    // Enter or a double click on an entry.
    connect(list_, &QAbstractItemView::activated, this, [this] { ViewFirstLevel(); });
    // Removing rows or resetting the list can change which entry is current or leave none, so both
    // are followed as well as currentItemChanged. ShowCurrentEntry returns early when the entry is
    // the one already shown.
    connect(list_->model(), &QAbstractItemModel::rowsRemoved, this, [this] { ShowCurrentEntry(); });
    connect(list_->model(), &QAbstractItemModel::modelReset, this, [this] { ShowCurrentEntry(); });
    connect(list_, &FileListBox::Replanned, this, [this] {
        // A plan can be made while the list's current entry is no longer the one shown here. Its
        // caption is then left to ShowCurrentEntry, which also starts the read.
        if (shownItem_ && shownItem_ == list_->currentItem()) ShowCaption();
    });
    // With an empty list this still runs through, and gives the model its first, empty collection
    // and the caption its text.
    ShowCurrentEntry();
}

LevelPicturesPane::~LevelPicturesPane() {
    if (preview_) preview_->cancel();
}

void LevelPicturesPane::ShowCurrentEntry() {
    const QListWidgetItem* item = list_->currentItem();
    const std::string path = item ? list_->Path(list_->row(item)) : std::string();
    // Path and item are both compared, as a new item can have the address of a deleted one, and an
    // item can come to hold another path. Without an item the steps below run each time, which
    // only clears the pane again.
    if (item == shownItem_ && path == shownPath_ && item) return;
    shownItem_ = item;
    shownPath_ = path;
    viewWhenRead_ = false;
    Viewer->hide();
    if (preview_) {
        // A read already running cannot be stopped by this. Its result is ignored because preview_
        // no longer points to its watcher.
        preview_->cancel();
        preview_->deleteLater();
        preview_ = nullptr;
    }
    model_->SetLevels(std::make_shared<caisson::CollectionLevels>());
    Caption->setTextFormat(Qt::PlainText);
    if (!item) {
        Caption->setText(QString::fromUtf8(caisson::kNoSelectionCaption));
        Caption->setToolTip(QString());
        return;
    }
    const QString name = vcl::DisplayText(caisson::ExtractFileName(path));
    Viewer->CollectionName = name;
    Caption->setText(vcl::DisplayText(caisson::ReadingCaption(path)));
    Caption->setToolTip(vcl::DisplayText(path));
    auto* reader = new QFutureWatcher<Preview>(this);
    preview_ = reader;
    connect(reader, &QFutureWatcher<Preview>::finished, this, [this, reader] {
        if (reader != preview_) return;
        preview_ = nullptr;
        reader->deleteLater();
        if (!reader->isCanceled()) ShowPreview(reader->result());
    });
    reader->setFuture(
        QtConcurrent::task(
            [path] { return std::make_shared<caisson::CollectionPreview>(Pasted().Preview(path)); })
            .onThreadPool(ReadingPool())
            .withPriority(kPreviewPriority)
            .spawn());
}

void LevelPicturesPane::ShowPreview(const Preview& preview) {
    const int row = list_->row(shownItem_);
    if (row < 0) return;
    // The summary from this read replaces the list's own and ends a reading of the entry still
    // under way there, so the list does not have to wait for the lower priority of its details.
    list_->SetSummary(row, preview->summary);
    // The levels stay in the preview they were read into.
    model_->SetLevels(std::shared_ptr<const caisson::CollectionLevels>(preview, &preview->levels));
    ShowCaption();
    // The first level is made current before the viewer is opened, because ViewCurrentLevel shows
    // the grid's current index. The request to view is cleared as it is read, so it opens the
    // viewer once.
    if (model_->rowCount() > 0) Thumbnails->setCurrentIndex(model_->index(0));
    if (std::exchange(viewWhenRead_, false) && model_->rowCount() > 0) ViewCurrentLevel();
}

void LevelPicturesPane::ShowCaption() {
    const int row = list_->currentRow();
    const caisson::PlannedEntry* planned = list_->PlannedEntryAt(row);
    if (!planned) return;
    const std::string path = list_->Path(row);
    Caption->setToolTip(vcl::DisplayText(path));
    if (Reading() || list_->Reading(row)) {
        Caption->setTextFormat(Qt::PlainText);
        Caption->setText(vcl::DisplayText(caisson::ReadingCaption(path)));
        return;
    }
    const caisson::EntryCaption caption =
        caisson::CaptionOf(*planned, list_->SplitMode(), FileListBox::Words());
    // The offer is a link that turns split mode on.
    Caption->setTextFormat(caption.offer ? Qt::RichText : Qt::PlainText);
    const QString text = vcl::DisplayText(caption.text);
    // With an offer the label reads its text as HTML, so the caption is escaped first: a file
    // named a<b would otherwise lose part of its name as a tag.
    Caption->setText(caption.offer
                         ? text.toHtmlEscaped() + QStringLiteral(" <a href=\"split\">%1</a>")
                                                      .arg(QString::fromStdString(*caption.offer))
                         : text);
}

void LevelPicturesPane::ViewFirstLevel() {
    // Activation can concern an entry not shown yet; for the one already shown this does nothing.
    // If its levels are still being read the model is empty, so the method returns below and
    // ShowPreview opens the viewer later.
    ShowCurrentEntry();
    // Levels still being read are shown large once they are.
    viewWhenRead_ = Reading();
    if (model_->rowCount() == 0) return;
    Thumbnails->setCurrentIndex(model_->index(0));
    ViewCurrentLevel();
}

void LevelPicturesPane::ViewCurrentLevel() {
    const QModelIndex current = Thumbnails->currentIndex();
    if (!current.isValid()) return;
    // The level is set before the window appears, so that it does not come up with the previous
    // one. Raising and activating matter when it is already open behind another window.
    Viewer->ShowLevel(current.row());
    Viewer->show();
    Viewer->raise();
    Viewer->activateWindow();
}

namespace {

// The list and the pictures share the page's width: the list as wide as its
// entries need, from its design share up to half the page; once the user
// has moved the divider, the list keeps the share it was given, in this run
// and the next ones.
class FilesSplitter : public QSplitter {
  public:
    explicit FilesSplitter(FileListBox* list) : QSplitter(Qt::Horizontal), list_(list) {
        setObjectName("FilesSplitter");
        setChildrenCollapsible(false);
        addWidget(list);
        auto* pane = new LevelPicturesPane(list);
        pane->setMinimumWidth(160);
        addWidget(pane);
        setSizes({kDesignListWidth, kDesignPicturesWidth});
        share_ = settings::FilesListShare();
        // Qt emits splitterMoved when the handle is moved, not for setSizes, so the widths that
        // Share sets are never stored as the user's choice.
        connect(this, &QSplitter::splitterMoved, this, [this] {
            const int total = Total();
            if (total <= 0) return;
            share_ = static_cast<double>(sizes().value(0)) / total;
            settings::SetFilesListShare(share_);
        });
        connect(list, &FileListBox::Replanned, this, [this] { Share(); });
        Share();
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        // The base class lays the two parts out first, so that sizes() already adds up to the new
        // width when Share reads it.
        QSplitter::resizeEvent(event);
        Share();
    }

  private:
    static constexpr int kDesignListWidth = 250;
    static constexpr int kDesignPicturesWidth = 430;

    int Total() const {
        const QList<int> now = sizes();
        return now.value(0) + now.value(1);
    }

    void Share() {
        const int total = Total();
        // There is nothing to divide until the parts have been given a width.
        if (total <= 0) return;
        int width = 0;
        if (share_ > 0) {
            width = static_cast<int>(share_ * total + 0.5);
        } else {
            // The list's lower bound is its design share, 250 of 680, but at least 250 pixels.
            // With a total of 1000 that is 367 and the upper bound is 500: a list that needs 420
            // gets 420, one that needs 600 gets 500. With a total of 400 half would be 200, below
            // the lower bound, so the inner max raises the upper bound to 250 and keeps clamp's
            // bounds in order.
            const int least =
                std::max(kDesignListWidth,
                         total * kDesignListWidth / (kDesignListWidth + kDesignPicturesWidth));
            width = std::clamp(list_->WidthNeeded(), least, std::max(least, total / 2));
            // Applied after the clamp, so it may pass half the page: the number and fit of the
            // entries come before the balance between the parts.
            width = std::max(width, list_->minimumSizeHint().width());
        }
        if (width != sizes().value(0)) setSizes({width, total - width});
    }

    FileListBox* list_;
    double share_ = 0;
};

}  // namespace

QSplitter* NewFilesSplitter(FileListBox* list) {
    // The splitter takes the list as its child but has no parent itself, so the caller must place
    // it in a widget or delete it.
    return new FilesSplitter(list);
}

}  // namespace levelview
