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
#include "caisson/sysutils.h"
#include "placement.h"
#include "vcl/bytes.h"

namespace levelview {

namespace {

constexpr QSize kPicture{128, 96};
constexpr int kMargin = 5;

QString LevelsText(std::int32_t count) {
    return count == 1 ? QStringLiteral("1 level") : QStringLiteral("%L1 levels").arg(count);
}

// The thread pool's order: the collection shown first, then the pictures,
// the last asked for first (what is on the screen now), then the details of
// the file list (priority 0).
constexpr int kPreviewPriority = std::numeric_limits<int>::max();
constexpr int kMostPicturePriority = kPreviewPriority - 1;
// Levels up to this many tiles are painted whenever they are shown.
constexpr std::size_t kMostTilesPaintedAtOnce = 64 * 64;
// Paintings asked for beyond this many drop the oldest not yet started.
constexpr std::size_t kMostPaintings = 256;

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

LevelPictureCache::LevelPictureCache(QObject* parent)
    : QObject(parent), pictures_(64 * 1024) {}  // KB

LevelPictureCache::~LevelPictureCache() {
    for (Painter* painter : std::as_const(painting_)) painter->cancel();
}

bool LevelPictureCache::PaintedAhead(const caisson::CollectionLevels& levels, std::size_t index) {
    return levels.ColumnCount(index) * levels.RowCount(index) > kMostTilesPaintedAtOnce;
}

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

const QImage* LevelPictureCache::Picture(int index, QSize size, qreal scale) {
    if (!levels_ || index < 0 || static_cast<std::size_t>(index) >= levels_->Count() ||
        size.isEmpty())
        return nullptr;
    const Key key{index, size.width(), size.height(), qRound(scale * 100)};
    if (const QImage* picture = pictures_.object(key)) return picture;
    if (painting_.contains(key)) return nullptr;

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
    connect(painter, &Painter::finished, this, [this, key, painter] {
        if (painting_.value(key) != painter) return;
        painting_.remove(key);
        if (const auto asked = std::find(asked_.begin(), asked_.end(), key); asked != asked_.end())
            asked_.erase(asked);
        painter->deleteLater();
        if (painter->isCanceled()) return;
        const QImage picture = painter->result();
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

void LevelListModel::SetLevels(std::shared_ptr<const caisson::CollectionLevels> levels) {
    beginResetModel();
    levels_ = std::move(levels);
    pictures_->SetLevels(levels_);
    endResetModel();
}

int LevelListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(levels_->Count());
}

QString LevelListModel::SizeText(const caisson::CollectionLevels& levels, std::size_t index) {
    return QStringLiteral("%1 × %2").arg(levels.ColumnCount(index)).arg(levels.RowCount(index));
}

QVariant LevelListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return QStringLiteral("%1: %2")
            .arg(index.row() + 1)
            .arg(SizeText(*levels_, static_cast<std::size_t>(index.row())));
    return {};
}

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
    if (level_ < 0 || level_ >= model_->rowCount()) return;
    QPainter painter(this);
    PaintLevelAt(painter, *model_, level_, QRectF(rect()).adjusted(8, 8, -8, -8));
}

LevelViewer::LevelViewer(const LevelListModel* model, QWidget* parent)
    : QDialog(parent), model_(model) {
    setObjectName("LevelViewer");
    setSizeGripEnabled(true);
    resize(640, 520);
    // Where Qt puts it, cut to the screen where it is larger.
    placement::KeepOuterRect(this, [](const QRect&, const QRect& outer) { return outer; });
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
    hint->setForegroundRole(QPalette::PlaceholderText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption_);
    layout->addWidget(canvas_, 1);
    layout->addWidget(hint);
}

void LevelViewer::ShowLevel(int index) {
    const int count = model_->rowCount();
    if (count == 0) return;
    index = std::clamp(index, 0, count - 1);
    canvas_->SetLevel(index);
    const QString size =
        LevelListModel::SizeText(model_->Levels(), static_cast<std::size_t>(index));
    caption_->setText(QStringLiteral("Level %1 of %2 · %3").arg(index + 1).arg(count).arg(size));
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
    connect(list_->model(), &QAbstractItemModel::rowsRemoved, this, [this] { ShowCurrentEntry(); });
    connect(list_->model(), &QAbstractItemModel::modelReset, this, [this] { ShowCurrentEntry(); });
    connect(list_, &FileListBox::Replanned, this, [this] {
        if (shownItem_ && shownItem_ == list_->currentItem()) ShowCaption();
    });
    ShowCurrentEntry();
}

LevelPicturesPane::~LevelPicturesPane() {
    if (preview_) preview_->cancel();
}

void LevelPicturesPane::ShowCurrentEntry() {
    const QListWidgetItem* item = list_->currentItem();
    const std::string path = item ? list_->Path(list_->row(item)) : std::string();
    if (item == shownItem_ && path == shownPath_ && item) return;
    shownItem_ = item;
    shownPath_ = path;
    viewWhenRead_ = false;
    Viewer->hide();
    if (preview_) {
        preview_->cancel();
        preview_->deleteLater();
        preview_ = nullptr;
    }
    model_->SetLevels(std::make_shared<caisson::CollectionLevels>());
    Caption->setTextFormat(Qt::PlainText);
    if (!item) {
        Caption->setText(QStringLiteral("Select a collection to see its levels."));
        Caption->setToolTip(QString());
        return;
    }
    const QString name = vcl::DisplayText(caisson::ExtractFileName(path));
    Viewer->CollectionName = name;
    Caption->setText(QStringLiteral("%1: %2").arg(name, FileListBox::ReadingText));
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
    list_->SetSummary(row, preview->summary);
    // The levels stay in the preview they were read into.
    model_->SetLevels(std::shared_ptr<const caisson::CollectionLevels>(preview, &preview->levels));
    ShowCaption();
    if (model_->rowCount() > 0) Thumbnails->setCurrentIndex(model_->index(0));
    if (std::exchange(viewWhenRead_, false) && model_->rowCount() > 0) ViewCurrentLevel();
}

void LevelPicturesPane::ShowCaption() {
    const int row = list_->currentRow();
    const caisson::PlannedEntry* planned = list_->PlannedEntryAt(row);
    if (!planned) return;
    const caisson::CollectionSummary& s = planned->summary;
    const QString name = vcl::DisplayText(caisson::ExtractFileName(list_->Path(row)));
    Caption->setToolTip(vcl::DisplayText(list_->Path(row)));
    if (Reading() || list_->Reading(row)) {
        Caption->setTextFormat(Qt::PlainText);
        Caption->setText(QStringLiteral("%1: %2").arg(name, FileListBox::ReadingText));
        return;
    }
    QString caption;
    if (s.fit == caisson::CollectionFit::Unreadable)
        caption = QStringLiteral("%1 cannot be read.").arg(name);
    else if (!s.scanned)
        caption = QStringLiteral("%1 is too large to show.").arg(name);
    else if (s.levelCount == 0)
        caption = QStringLiteral("%1 holds no levels.").arg(name);
    else
        caption = QStringLiteral("%1: %2").arg(name, LevelsText(s.levelCount));
    bool offer = false;
    if (planned->outcome == caisson::EntryOutcome::Oversize) {
        caption += QStringLiteral("%1 Oversize: Make skips it.")
                       .arg(caption.endsWith('.') ? QString() : QStringLiteral("."));
        offer = !list_->SplitMode() && s.scanned && !s.parts.empty();
        if (offer)
            caption += s.parts.size() == 1 ? QStringLiteral(
                                                 " Split large collections (Options menu) would "
                                                 "convert it.")
                                           : QStringLiteral(
                                                 " Split large collections (Options menu) would "
                                                 "convert it in %1 parts.")
                                                 .arg(s.parts.size());
    }
    // The offer is a link that turns split mode on.
    Caption->setTextFormat(offer ? Qt::RichText : Qt::PlainText);
    Caption->setText(offer ? caption.toHtmlEscaped() +
                                 QStringLiteral(" <a href=\"split\">%1</a>").arg(kTurnSplitOn)
                           : caption);
    Caption->setToolTip(vcl::DisplayText(list_->Path(row)));
}

void LevelPicturesPane::ViewFirstLevel() {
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
    Viewer->ShowLevel(current.row());
    Viewer->show();
    Viewer->raise();
    Viewer->activateWindow();
}

QSplitter* NewFilesSplitter(FileListBox* list) {
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName("FilesSplitter");
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(list);
    auto* pane = new LevelPicturesPane(list);
    pane->setMinimumWidth(160);
    splitter->addWidget(pane);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    static constexpr int kDesignListWidth = 250;
    splitter->setSizes({kDesignListWidth, 430});
    // The list as wide as its entries need (from its design width up to half
    // the page), the pictures the rest; once the user has moved the divider,
    // it stays where it was put.
    QObject::connect(splitter, &QSplitter::splitterMoved, splitter,
                     [splitter] { splitter->setProperty("userSized", true); });
    QObject::connect(list, &FileListBox::Replanned, splitter, [splitter, list] {
        const QList<int> sizes = splitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (splitter->property("userSized").toBool() || total <= 0) return;
        const int wanted = std::min(std::max(list->WidthNeeded(), kDesignListWidth),
                                    std::max(total / 2, kDesignListWidth));
        const int width = std::max(wanted, list->minimumSizeHint().width());
        if (width != sizes.value(0)) splitter->setSizes({width, total - width});
    });
    return splitter;
}

}  // namespace levelview
