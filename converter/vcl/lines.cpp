#include "vcl/lines.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "vcl/bytes.h"

namespace vcl {

std::size_t TListBoxStrings::Count() const {
    return static_cast<std::size_t>(box_->count());
}

std::string TListBoxStrings::Get(std::size_t index) const {
    const QListWidgetItem* item = box_->item(static_cast<int>(index));
    return item ? ToStdString(item->data(Qt::UserRole).toByteArray()) : std::string();
}

QListWidgetItem* TListBoxStrings::NewItem(std::string_view line) {
    auto* item = new QListWidgetItem(DisplayText(line));
    item->setData(Qt::UserRole, ToByteArray(line));
    return item;
}

void TListBoxStrings::Add(std::string_view line) {
    box_->addItem(NewItem(line));
}

void TListBoxStrings::Clear() {
    box_->clear();
}

namespace {

// The empty block after a final line break is no line of its own.
bool EndsInLineBreak(const QTextDocument* document) {
    return document->blockCount() > 1 && document->lastBlock().text().isEmpty();
}

}  // namespace

std::size_t TMemoStrings::Count() const {
    const QTextDocument* document = memo_->document();
    if (document->isEmpty()) return 0;
    return static_cast<std::size_t>(document->blockCount() - (EndsInLineBreak(document) ? 1 : 0));
}

std::string TMemoStrings::Get(std::size_t index) const {
    if (index >= Count()) return std::string();
    return TextToBytes(memo_->document()->findBlockByNumber(static_cast<int>(index)).text());
}

void TMemoStrings::Add(std::string_view line) {
    QTextCursor cursor(memo_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    if (!cursor.block().text().isEmpty()) cursor.insertBlock();
    cursor.insertText(BytesToText(line));
    cursor.insertBlock();
    cursor.endEditBlock();
}

void TMemoStrings::Clear() {
    memo_->clear();
}

std::string TMemoStrings::Text() const {
    static constexpr std::string_view LineBreak = "\r\n";
    std::string bytes;
    for (QTextBlock block = memo_->document()->firstBlock(); block.isValid();
         block = block.next()) {
        // A block also breaks inside at U+2028 (shift+return while typing).
        const QString text = block.text();
        qsizetype start = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == QChar::LineSeparator) {
                bytes += TextToBytes(QStringView(text).sliced(start, i - start));
                if (i < text.size()) bytes += LineBreak;
                start = i + 1;
            }
        }
        if (block.next().isValid()) bytes += LineBreak;
    }
    return bytes;
}

}  // namespace vcl
