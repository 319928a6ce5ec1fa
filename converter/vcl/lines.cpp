#include "vcl/lines.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "caisson/strings.h"
#include "caisson/visible_name.h"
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

// An escaped run of a line is text of its own format, which holds the bytes
// the run stands for and the escape as it was shown.
constexpr int EscapedBytes = QTextFormat::UserProperty;
constexpr int ShownEscape = QTextFormat::UserProperty + 1;

// The bytes of a block's text: an escaped run's bytes for its escape, and
// separator for each U+2028 (a line break typed with shift+return).
std::string BlockBytes(const QTextBlock& block, std::string_view separator) {
    std::string bytes;
    const auto typed = [&bytes, separator](QStringView text) {
        qsizetype start = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == QChar::LineSeparator) {
                bytes += TextToBytes(text.sliced(start, i - start));
                if (i < text.size()) bytes += separator;
                start = i + 1;
            }
        }
    };
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QString text = fragment.text();
        QStringView rest(text);
        const QTextCharFormat format = fragment.charFormat();
        if (format.hasProperty(EscapedBytes)) {
            // Text typed right after an escape takes its format.
            const QString escape = format.stringProperty(ShownEscape);
            const std::string escaped = ToStdString(format.property(EscapedBytes).toByteArray());
            while (!escape.isEmpty() && rest.startsWith(escape)) {
                bytes += escaped;
                rest = rest.sliced(escape.size());
            }
        }
        typed(rest);
    }
    return bytes;
}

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
    return BlockBytes(memo_->document()->findBlockByNumber(static_cast<int>(index)),
                      "\xE2\x80\xA8");
}

namespace {

// A line at the end of the memo, its escapes kept as bytes.
void InsertLine(QTextCursor& cursor, std::string_view line) {
    if (!cursor.block().text().isEmpty()) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    for (const caisson::NamePiece& piece : caisson::VisiblePieces(line)) {
        if (piece.escape.empty()) {
            cursor.insertText(BytesToText(piece.bytes), QTextCharFormat());
        } else {
            const QString escape = QString::fromLatin1(piece.escape);
            QTextCharFormat format;
            format.setProperty(EscapedBytes, ToByteArray(piece.bytes));
            format.setProperty(ShownEscape, escape);
            cursor.insertText(escape, format);
        }
    }
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
}

}  // namespace

void TMemoStrings::Add(std::string_view line) {
    QTextCursor cursor(memo_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    InsertLine(cursor, line);
    cursor.endEditBlock();
}

void TMemoStrings::AddLines(const QByteArrayList& lines) {
    QTextCursor cursor(memo_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (const QByteArray& line : lines)
        InsertLine(cursor,
                   std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    cursor.endEditBlock();
}

void TMemoStrings::Clear() {
    memo_->clear();
}

std::string TMemoStrings::Text() const {
    std::string bytes;
    for (QTextBlock block = memo_->document()->firstBlock(); block.isValid();
         block = block.next()) {
        // A block also breaks inside at U+2028 (shift+return while typing).
        bytes += BlockBytes(block, caisson::LineBreak);
        if (block.next().isValid()) bytes += caisson::LineBreak;
    }
    return bytes;
}

}  // namespace vcl
