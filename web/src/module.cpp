// The module's functions for JavaScript (embind): the plan of a list of
// collections, a Make in memory, the levels of a collection as tiles for
// pictures, the palette, and the headless command line. Every rule is the
// core's or calcwrap's; this file only carries values across.

#include <emscripten/bind.h>
#include <emscripten/val.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "caisson/batch.h"
#include "caisson/earlier_run.h"
#include "caisson/edit_texts.h"
#include "caisson/levels.h"
#include "caisson/limits.h"
#include "caisson/list_texts.h"
#include "caisson/make.h"
#include "caisson/names.h"
#include "caisson/palette.h"
#include "caisson/pasted.h"
#include "caisson/picture.h"
#include "caisson/plan.h"
#include "caisson/summary.h"
#include "caisson/sysutils.h"
#include "caisson/visible_name.h"
#include "headless.h"
#include "inprocess_wrap.h"

using emscripten::val;

namespace web {

namespace {

// Where the collections of a call seem to be (no file is there), and the
// folder of the module's in-memory file system where a Make writes.
constexpr const char* kInFolder = "/caisson/in";
constexpr const char* kOutFolder = "/caisson/out";

// The page's names for its controls, in its lists and its summary.
constexpr const char* kSplitOption = "Split large collections (Options)";
constexpr const char* kMakeCalculatorFiles = "Make calculator files";

const caisson::ListWords& PageListWords() {
    static const caisson::ListWords words{kSplitOption, kMakeCalculatorFiles};
    return words;
}

val Bytes(std::string_view bytes) {
    return val::global("Uint8Array")
        .new_(val(emscripten::typed_memory_view(
            bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data()))));
}

std::string BytesOf(const val& array) {
    const std::size_t length = array["length"].as<std::size_t>();
    std::string bytes(length, '\0');
    val(emscripten::typed_memory_view(length, reinterpret_cast<unsigned char*>(bytes.data())))
        .call<void>("set", array);
    return bytes;
}

val OrNull(const std::optional<std::string>& text) {
    return text ? val(*text) : val::null();
}

template <typename T, typename F>
val ArrayOf(const std::vector<T>& items, F convert) {
    val array = val::array();
    for (const T& item : items) array.call<void>("push", convert(item));
    return array;
}

// A name from the page that stays one file name in a folder of its own.
std::string PlainName(std::string name) {
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (name.empty() || name == "." || name == "..") name = "collection.slc";
    return name;
}

// The collections of a call: an array of {name, bytes}, bytes null for a
// file that could not be read. Each gets a path of its own that is no file
// (the report shows its name), and is read from its bytes as a file of those
// bytes would be.
class Collections {
  public:
    explicit Collections(const val& collections) {
        const std::size_t count = collections["length"].as<std::size_t>();
        for (std::size_t i = 0; i < count; ++i) {
            const val entry = collections[i];
            paths_.push_back(std::string(kInFolder) + "/" + std::to_string(i) + "/" +
                             PlainName(entry["name"].as<std::string>()));
            const val bytes = entry["bytes"];
            bytes_.push_back(bytes.isNull() || bytes.isUndefined()
                                 ? std::nullopt
                                 : std::optional<std::string>(BytesOf(bytes)));
            index_[paths_.back()] = i;
        }
    }
    const std::vector<std::string>& paths() const { return paths_; }

    // With its bytes' identity: the page has no paths, and the same bytes
    // chosen twice are one collection listed twice.
    caisson::CollectionContent Read(const std::string& path, bool split, bool keepBytes) const {
        const auto at = index_.find(path);
        if (at == index_.end() || !bytes_[at->second])
            return caisson::ContentOfRead(path, caisson::CollectionRead{}, split, keepBytes);
        caisson::CollectionContent content =
            caisson::ContentOfBytes(path, *bytes_[at->second], split, keepBytes);
        content.identity = caisson::ContentIdentity(*bytes_[at->second]);
        return content;
    }

  private:
    std::vector<std::string> paths_;
    std::vector<std::optional<std::string>> bytes_;
    std::map<std::string, std::size_t> index_;
};

const char* OutcomeName(caisson::EntryOutcome outcome) {
    switch (outcome) {
        case caisson::EntryOutcome::Converted:
            return "converted";
        case caisson::EntryOutcome::Oversize:
            return "oversize";
        case caisson::EntryOutcome::Unreadable:
            break;
    }
    return "unreadable";
}

const char* OversizeName(caisson::OversizeReason reason) {
    switch (reason) {
        case caisson::OversizeReason::TooLong:
            return "tooLong";
        case caisson::OversizeReason::LevelTooLarge:
            return "levelTooLarge";
        case caisson::OversizeReason::LevelTextTooLong:
            return "levelTextTooLong";
        case caisson::OversizeReason::None:
            break;
    }
    return "none";
}

// The plan as JSON text, parsed once by JavaScript: a plan of hundreds of
// entries is a few thousand values, which cost far more one by one across
// embind than as one string.
class Json {
  public:
    // key is one of this file's names: nothing in it needs an escape.
    Json& Key(std::string_view key) {
        Comma();
        text_ += '"';
        text_ += key;
        text_ += "\":";
        fresh_ = true;
        return *this;
    }
    Json& String(std::string_view value) {
        Comma();
        text_ += '"';
        // Runs of characters that need no escape are appended whole: a
        // character at a time, a plan's texts cost most of its time.
        std::size_t run = 0;
        for (std::size_t i = 0; i < value.size(); ++i) {
            const char c = value[i];
            const auto byte = static_cast<unsigned char>(c);
            if (c != '"' && c != '\\' && byte >= 0x20) continue;  // UTF-8 as embind passes it
            text_.append(value.data() + run, i - run);
            run = i + 1;
            if (byte >= 0x20) {
                text_ += '\\';
                text_ += c;
            } else {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", byte);
                text_ += escape;
            }
        }
        text_.append(value.data() + run, value.size() - run);
        text_ += '"';
        return *this;
    }
    Json& Number(std::int64_t value) {
        Comma();
        char number[24];
        text_.append(number, std::to_chars(number, number + sizeof number, value).ptr);
        return *this;
    }
    Json& Bool(bool value) {
        Comma();
        text_ += value ? "true" : "false";
        return *this;
    }
    Json& Null() {
        Comma();
        text_ += "null";
        return *this;
    }
    Json& OrNull(const std::optional<std::string>& value) {
        return value ? String(*value) : Null();
    }
    Json& Open(char bracket) {
        Comma();
        text_ += bracket;
        fresh_ = true;
        return *this;
    }
    Json& Close(char bracket) {
        text_ += bracket;
        fresh_ = false;
        return *this;
    }
    Json& Strings(const std::vector<std::string>& values) {
        Open('[');
        for (const std::string& value : values) String(value);
        return Close(']');
    }
    const std::string& Text() const { return text_; }

  private:
    void Comma() {
        if (!fresh_) text_ += ',';
        fresh_ = false;
    }
    std::string text_;
    bool fresh_ = true;
};

const char* ToneName(caisson::FitTone tone) {
    switch (tone) {
        case caisson::FitTone::Fits:
            return "fits";
        case caisson::FitTone::Warning:
            return "warning";
        case caisson::FitTone::Bad:
            break;
    }
    return "bad";
}

// An entry with what the lists say of it (caisson/list_texts.h): the page
// shows these texts as they are.
void EntryJson(Json& json, const caisson::PlannedEntry& entry, bool split) {
    const caisson::CollectionSummary& summary = entry.summary;
    json.Open('{');
    json.Key("name").String(caisson::ExtractFileName(entry.path));
    json.Key("holds").String(caisson::HoldsText(summary));
    json.Key("notes").String(caisson::NotesText(entry));
    json.Key("details").String(caisson::DetailsText(entry));
    json.Key("explanation").String(caisson::FitExplanation(entry, split));
    const caisson::EntryCaption caption = caisson::CaptionOf(entry, split, PageListWords());
    json.Key("caption").String(caption.text);
    json.Key("offer").OrNull(caption.offer);
    json.Key("outcome").String(OutcomeName(entry.outcome));
    json.Key("oversize").String(OversizeName(entry.oversize));
    json.Key("numbers").String(caisson::NumbersText(entry));
    json.Key("fit").String(caisson::FitText(entry));
    json.Key("tone").String(ToneName(caisson::ToneOf(entry)));
    json.Key("firstFileNumber").Number(static_cast<std::int64_t>(entry.firstFileNumber));
    json.Key("lastFileNumber").Number(static_cast<std::int64_t>(entry.LastFileNumber()));
    json.Key("fileNumbers").Number(static_cast<std::int64_t>(entry.fileNumbers));
    json.Key("levelTexts").Number(static_cast<std::int64_t>(entry.levelTexts));
    json.Key("levels").Number(entry.levels);
    json.Key("holdsNoLevels").Bool(entry.HoldsNoLevels());
    json.Key("size").Number(static_cast<std::int64_t>(summary.size));
    json.Key("scanned").Bool(summary.scanned);
    json.Key("levelCount").Number(summary.levelCount);
    json.Key("levelTextSize").Number(static_cast<std::int64_t>(summary.levelTextSize));
    json.Key("splitParts").Number(static_cast<std::int64_t>(summary.splitParts));
    json.Key("listedTwice").Bool(entry.listedTwice);
    json.Key("unknownCharacters").Number(static_cast<std::int64_t>(summary.unknownCharacters));
    json.Key("firstUnknown").Number(static_cast<unsigned char>(summary.firstUnknown));
    json.Key("firstUnknownLevel").Number(summary.firstUnknownLevel);
    json.Close('}');
}

void NumberJson(Json& json, const caisson::Plan& plan, std::size_t n) {
    const caisson::PlannedNumber& number = plan.numbers[n];
    json.Open('{');
    json.Key("fileNumber").Number(static_cast<std::int64_t>(n));
    json.Key("entry").Number(static_cast<std::int64_t>(number.entry));
    json.Key("levelText").Bool(number.levelText);
    json.Key("name");
    if (number.levelText)
        json.String(caisson::LevelTextName(n));
    else
        json.Null();
    json.Key("levels").Number(number.levels);
    json.Key("part").Number(static_cast<std::int64_t>(number.part));
    json.Key("parts").Number(static_cast<std::int64_t>(number.parts));
    json.Key("size").Number(static_cast<std::int64_t>(number.size));
    json.Key("reportLine").String(number.reportLine);
    json.Close('}');
}

std::string PlanJson(const caisson::Plan& plan) {
    Json json;
    json.Open('{');
    json.Key("split").Bool(plan.split);
    json.Key("entries").Open('[');
    for (const caisson::PlannedEntry& entry : plan.entries) EntryJson(json, entry, plan.split);
    json.Close(']');
    json.Key("numbers").Open('[');
    for (std::size_t n = 0; n < plan.numbers.size(); ++n) NumberJson(json, plan, n);
    json.Close(']');
    json.Key("total").Number(static_cast<std::int64_t>(plan.total));
    json.Key("totalLine").String(plan.totalLine);
    json.Key("reportLines").Strings(plan.ReportLines());
    json.Key("batchLines").Strings(plan.BatchLines());
    json.Key("refusal").OrNull(plan.refusal);
    json.Key("nameClashWarning").OrNull(plan.NameClashWarning());
    json.Key("listTotal").String(caisson::ListTotalText(plan));
    json.Key("sizeLimit")
        .Number(static_cast<std::int64_t>(plan.split ? caisson::MaxSplitCollectionSize
                                                     : caisson::MaxCollectionSize));
    json.Key("levelTextLimit")
        .Number(static_cast<std::int64_t>(plan.split ? caisson::MaxTextLevelTextSize
                                                     : caisson::MaxLevelTextSize));
    json.Key("previewSizeLimit").Number(static_cast<std::int64_t>(caisson::PreviewSizeLimit));
    json.Close('}');
    return json.Text();
}

// The plan as the page's list shows it, which it asks for on every edit of
// the list: each entry's texts, the level texts' file numbers (for the batch
// lines), the report (and as shown) and the line under the list. Nothing
// the list does not show is written: the whole plan is several times as
// long, and a replan must fit in a frame.
std::string ListPlanJson(const caisson::Plan& plan) {
    Json json;
    json.Open('{');
    json.Key("split").Bool(plan.split);
    json.Key("entries").Open('[');
    for (const caisson::PlannedEntry& entry : plan.entries) {
        json.Open('{');
        json.Key("numbers").String(caisson::NumbersText(entry));
        json.Key("fit").String(caisson::FitText(entry));
        json.Key("tone").String(ToneName(caisson::ToneOf(entry)));
        json.Key("holds").String(caisson::HoldsText(entry.summary));
        json.Key("notes").String(caisson::NotesText(entry));
        json.Key("explanation").String(caisson::FitExplanation(entry, plan.split));
        const caisson::EntryCaption caption =
            caisson::CaptionOf(entry, plan.split, PageListWords());
        json.Key("caption").String(caption.text);
        json.Key("offer").OrNull(caption.offer);
        json.Key("scanned").Bool(entry.summary.scanned);
        json.Close('}');
    }
    json.Close(']');
    json.Key("levelTextNumbers").Open('[');
    for (const std::size_t n : plan.LevelTextNumbers()) json.Number(static_cast<std::int64_t>(n));
    json.Close(']');
    const std::vector<std::string> report = plan.ReportLines();
    json.Key("reportLines").Strings(report);
    // The report as the page shows it (names through VisibleName): null when
    // every line shows as it is, as nearly always.
    std::vector<std::string> shown;
    shown.reserve(report.size());
    bool same = true;
    for (const std::string& line : report) {
        shown.push_back(caisson::VisibleName(line));
        same = same && shown.back() == line;
    }
    json.Key("shownReportLines");
    if (same)
        json.Null();
    else
        json.Strings(shown);
    json.Key("listTotal").String(caisson::ListTotalText(plan));
    json.Close('}');
    return json.Text();
}

val PlanObject(const caisson::Plan& plan) {
    return val::global("JSON").call<val>("parse", PlanJson(plan));
}

val Plan(const val& collections, bool split) {
    const Collections listed(collections);
    std::vector<caisson::CollectionContent> contents;
    for (const std::string& path : listed.paths())
        contents.push_back(listed.Read(path, split, /*keepBytes=*/false));
    return PlanObject(caisson::PlanRun(std::move(contents), split));
}

const char* FitName(caisson::CollectionFit fit) {
    switch (fit) {
        case caisson::CollectionFit::Fits:
            return "fits";
        case caisson::CollectionFit::Oversize:
            return "oversize";
        case caisson::CollectionFit::Unreadable:
            break;
    }
    return "unreadable";
}

// A collection's summary as plain values, which a page keeps, posts between
// threads and hands back to planSummaries unchanged.
val SummaryObject(const caisson::CollectionSummary& summary) {
    val object = val::object();
    object.set("fit", FitName(summary.fit));
    object.set("size", static_cast<double>(summary.size));
    object.set("scanned", summary.scanned);
    object.set("levelCount", summary.levelCount);
    object.set("levelTextSize", static_cast<double>(summary.levelTextSize));
    object.set("splitParts", summary.splitParts);
    object.set("parts", ArrayOf(summary.parts, [](const caisson::LevelTextPart& part) {
                   val object = val::object();
                   object.set("firstLevel", part.firstLevel);
                   object.set("levels", part.levels);
                   object.set("size", part.size);
                   return object;
               }));
    object.set("unknownCharacters", static_cast<double>(summary.unknownCharacters));
    object.set("firstUnknown", static_cast<unsigned char>(summary.firstUnknown));
    object.set("firstUnknownLevel", summary.firstUnknownLevel);
    object.set("kind", summary.kind == caisson::CollectionKind::Text ? "text" : "xml");
    return object;
}

// The summaries of planSummariesPacked, packed into numbers by the module's
// planSummaries (plan_summaries.js), entry after entry: whether there is
// one (0: not read yet, planned as unreadable), then fit (0 fits,
// 1 oversize, 2 unreadable), size, scanned, levelCount, levelTextSize,
// splitParts, unknownCharacters, firstUnknown, firstUnknownLevel, kind
// (0 xml, 1 text), the number of parts and each part's firstLevel, levels
// and size.
class PackedSummaries {
  public:
    explicit PackedSummaries(std::vector<double> numbers) : numbers_(std::move(numbers)) {}
    caisson::CollectionSummary Next() {
        caisson::CollectionSummary summary;
        if (Take() == 0) return summary;
        const double fit = Take();
        summary.fit = fit == 0   ? caisson::CollectionFit::Fits
                      : fit == 1 ? caisson::CollectionFit::Oversize
                                 : caisson::CollectionFit::Unreadable;
        summary.size = static_cast<std::uint64_t>(Take());
        summary.scanned = Take() != 0;
        summary.levelCount = static_cast<std::int32_t>(Take());
        summary.levelTextSize = static_cast<std::uint64_t>(Take());
        summary.splitParts = static_cast<std::size_t>(Take());
        summary.unknownCharacters = static_cast<std::uint64_t>(Take());
        summary.firstUnknown = static_cast<char>(static_cast<unsigned char>(Take()));
        summary.firstUnknownLevel = static_cast<std::int32_t>(Take());
        summary.kind = Take() == 1 ? caisson::CollectionKind::Text : caisson::CollectionKind::Xml;
        summary.parts.resize(static_cast<std::size_t>(Take()));
        for (caisson::LevelTextPart& part : summary.parts) {
            part.firstLevel = static_cast<std::size_t>(Take());
            part.levels = static_cast<std::size_t>(Take());
            part.size = static_cast<std::size_t>(Take());
        }
        return summary;
    }

  private:
    double Take() {
        if (at_ >= numbers_.size())
            throw std::invalid_argument("planSummaries: a summary is cut short");
        return numbers_[at_++];
    }
    std::vector<double> numbers_;
    std::size_t at_ = 0;
};

// What a collection holds, read from its bytes (null: it could not be read)
// as far as a preview reads a file: the summary the window keeps for each
// entry, good for planning either mode.
// Its identity is that of its bytes (caisson::ContentIdentity; null when it
// could not be read): planSummaries tells the same bytes listed twice by it.
val Summarise(const val& bytes) {
    const std::string path = std::string(kInFolder) + "/collection.slc";
    if (bytes.isNull() || bytes.isUndefined()) {
        val summary = SummaryObject(caisson::SummaryOfRead(caisson::CollectionRead{}));
        summary.set("identity", val::null());
        return summary;
    }
    const std::string read = BytesOf(bytes);
    val summary = SummaryObject(
        caisson::ContentOfBytes(path, read, /*split=*/true, /*keepBytes=*/false).summary);
    summary.set("identity", caisson::ContentIdentity(read));
    return summary;
}

// The name of a pasted collection's bytes: its "Collection:" note, or
// "Pasted levels number".
// What became of an earlier run's files, as the summary says it: kept
// (their names), and how many were deleted for good (a page has no trash).
val EarlierRunLines(const val& kept, std::size_t deleted) {
    caisson::EarlierRunOutcome earlier;
    const auto count = kept["length"].as<std::size_t>();
    for (std::size_t i = 0; i < count; ++i) earlier.kept.push_back(kept[i].as<std::string>());
    earlier.removed = deleted;
    return ArrayOf(caisson::EarlierRunLines(earlier),
                   [](const std::string& line) { return val(line); });
}

// Whether a folder's file of this name is a collection: an ".slc" or a
// text level file, but not a run's level text.
bool IsCollectionFileName(const std::string& name) {
    return caisson::IsCollectionFileName(name);
}

std::string PastedName(const val& bytes, int number) {
    return caisson::PastedName(BytesOf(bytes), number);
}

// The plan of a list of collections from their summaries, as the list shows
// it (ListPlanJson): names and identities (the summaries' identity, empty
// for none) each ended by a NUL, summaries packed (PackedSummaries). No
// collection is read, as the window's Files list plans; planSummaries
// (plan_summaries.js) packs the list and parses the plan.
std::string PlanSummariesPacked(const std::string& names, const std::string& identities,
                                const val& packed, bool split) {
    PackedSummaries summaries(emscripten::convertJSArrayToNumberVector<double>(packed));
    std::vector<caisson::CollectionContent> contents;
    std::size_t start = 0;
    std::size_t identityStart = 0;
    for (std::size_t end = names.find('\0'); end != std::string::npos;
         start = end + 1, end = names.find('\0', start)) {
        caisson::CollectionContent& content = contents.emplace_back();
        content.path = std::string(kInFolder) + "/" + std::to_string(contents.size() - 1) + "/" +
                       PlainName(names.substr(start, end - start));
        content.summary = summaries.Next();
        const std::size_t identityEnd = identities.find('\0', identityStart);
        if (identityEnd == std::string::npos)
            throw std::invalid_argument("planSummaries: an identity is missing");
        content.identity = identities.substr(identityStart, identityEnd - identityStart);
        identityStart = identityEnd + 1;
    }
    return ListPlanJson(caisson::PlanRun(std::move(contents), split));
}

// What the page's list says outside its entries.
val ListTexts() {
    val texts = val::object();
    texts.set("reading", std::string(caisson::kReadingText));
    texts.set("emptyHint", caisson::EmptyListHint(PageListWords()));
    texts.set("noSelection", std::string(caisson::kNoSelectionCaption));
    texts.set("reportFileName", std::string(caisson::ReportFileName));
    texts.set("clipboardHoldsNoText", std::string(caisson::kClipboardHoldsNoText));
    // Undo and Redo with no edit to take back or do again.
    texts.set("undo", caisson::UndoText({}));
    texts.set("redo", caisson::RedoText({}));
    return texts;
}

// What undo and redo say of an edit of the list ("add", "remove", "move" or
// "clear") of count entries, the first named name (as the page shows it):
// its label, what Undo and Redo would do, and what they did.
val EditTexts(const std::string& kind, const std::string& name, std::size_t count) {
    static const std::map<std::string, caisson::ListEdit, std::less<>> kinds = {
        {"add", caisson::ListEdit::Add},
        {"remove", caisson::ListEdit::Remove},
        {"move", caisson::ListEdit::Move},
        {"clear", caisson::ListEdit::Clear}};
    const auto edit = kinds.find(kind);
    if (edit == kinds.end()) throw std::invalid_argument("editTexts: no edit " + kind);
    const std::string label = caisson::EditLabel(edit->second, name, count);
    val texts = val::object();
    texts.set("label", label);
    texts.set("undo", caisson::UndoText(label));
    texts.set("redo", caisson::RedoText(label));
    texts.set("undone", caisson::UndoneText(label));
    texts.set("redone", caisson::RedoneText(label));
    return texts;
}

// Said once count entries are added, the first named name: "Added a.slc.".
std::string AddedText(std::size_t count, const std::string& name) {
    return caisson::AddedText(count, name);
}

// Said when a drop brings no collection: of one folder (its name), or of
// what was dropped (an empty name).
std::string NothingDropped(const std::string& folder) {
    return caisson::NothingDroppedText(folder);
}

// The files of an earlier run among the names of a folder's files: those
// with a run's names that are not among written nor among listed (the names
// of the folder's files that are listed collections), ordered as the core
// orders them, and the warning that names them.
val EarlierRun(const val& names, const val& written, const std::string& folder, const val& listed) {
    const auto strings = [](const val& array) {
        std::vector<std::string> list;
        const std::size_t count = array["length"].as<std::size_t>();
        for (std::size_t i = 0; i < count; ++i) list.push_back(array[i].as<std::string>());
        return list;
    };
    const std::vector<std::string> earlier =
        caisson::EarlierRunNames(strings(names), strings(written), strings(listed));
    val result = val::object();
    result.set("names", ArrayOf(earlier, [](const std::string& name) { return val(name); }));
    result.set("warning",
               earlier.empty() ? val::null() : val(caisson::EarlierRunWarning(folder, earlier)));
    result.set("question",
               earlier.empty() ? val::null() : val(caisson::EarlierRunQuestion(folder, earlier)));
    if (earlier.empty()) return result;
    // A page has no trash: the files are kept or deleted for good.
    const caisson::EarlierRunChoice choice = caisson::EarlierRunChoices(/*trash=*/false);
    result.set("detail", choice.detail);
    result.set("answers", ArrayOf(choice.answers, [](caisson::EarlierRunAnswer answer) {
                   val object = val::object();
                   object.set("text", std::string(caisson::AnswerText(answer)));
                   object.set("deletes", answer == caisson::EarlierRunAnswer::Delete);
                   object.set("cancels", answer == caisson::EarlierRunAnswer::Cancel);
                   return object;
               }));
    return result;
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lines joined by '\n', as the report shows them.
class ReportLines final : public caisson::TStrings {
  public:
    std::size_t Count() const override { return lines.size(); }
    std::string Get(std::size_t index) const override { return lines[index]; }
    void Add(std::string_view line) override { lines.emplace_back(line); }
    void Clear() override { lines.clear(); }
    std::vector<std::string> lines;
};

// The page's calculator choice: "ti89" or "ti92"; none for anything else.
using caisson::Calculator;

const Calculator* CalculatorOf(const std::string& choice) {
    return choice.rfind("ti", 0) == 0 ? caisson::CalculatorNamed(choice.substr(2)) : nullptr;
}

// The batch lines of the level texts fileNumbers for the page's calculator
// choice, with the group file's line when group is set: what a Make's batch
// file would hold. The page asks on each replan that changes the level
// texts: the lines cross as one JSON text, not one by one.
val BatchLinesOf(const val& fileNumbers, const std::string& choice, bool group) {
    const Calculator* calculator = CalculatorOf(choice);
    const std::vector<std::size_t> numbers =
        emscripten::convertJSArrayToNumberVector<std::size_t>(fileNumbers);
    Json json;
    json.Strings(caisson::BatchLines(
        numbers, calculator ? *calculator : caisson::TI89,
        group ? std::optional<std::string>(caisson::GroupFileStem) : std::nullopt));
    return val::global("JSON").call<val>("parse", json.Text());
}

val Make(const val& collections, const val& options) {
    const auto flag = [&options](const char* name) {
        return !options.isUndefined() && !options[name].isUndefined() && options[name].as<bool>();
    };
    const std::string calculatorOption =
        options.isUndefined() || options["calculator"].isUndefined()
            ? std::string("ti89")
            : options["calculator"].as<std::string>();
    const Calculator* calculator = CalculatorOf(calculatorOption);

    const Collections listed(collections);
    caisson::MakeRequest request;
    request.entries = listed.paths();
    request.read = [&listed](const std::string& path, bool split) {
        return listed.Read(path, split, /*keepBytes=*/true);
    };
    request.folder = kOutFolder;
    std::filesystem::remove_all(kOutFolder);
    std::filesystem::create_directories(kOutFolder);
    request.split = flag("split");
    if (flag("batch")) request.batchFile = caisson::JoinPath(kOutFolder, caisson::BatchFileName);
    if (calculator) {
        caisson::WrapBuiltIn(request, *calculator, WrapInProcess);
        // One group file of them all, named as the window names it.
        if (flag("group")) request.group = std::string(caisson::GroupFileStem);
    }

    val result = val::object();
    ReportLines report;
    const caisson::MakeOutcome outcome = caisson::MakeOrRefuse(request, report);
    const caisson::MakeRecord& made = outcome.record;
    const bool refused = outcome.refusal.has_value();
    result.set("refusal", refused ? val(*outcome.refusal) : val::null());
    result.set("plan", PlanObject(made.plan));
    result.set("batchLines", ArrayOf(made.plan.BatchLines(request.calculator, request.group),
                                     [](const std::string& line) { return val(line); }));
    result.set("complete", made.complete);
    result.set("error", made.error ? val(made.ErrorText()) : val::null());
    result.set("report", ArrayOf(report.lines, [](const std::string& line) { return val(line); }));
    result.set("nameClashWarning",
               made.complete ? OrNull(caisson::NameClashWarning(made)) : val::null());

    val levelTexts = val::array();
    for (std::size_t n : made.FileNumbers()) {
        const std::string name = caisson::LevelTextName(n);
        val file = val::object();
        file.set("fileNumber", n);
        file.set("name", name);
        file.set("bytes", Bytes(ReadFile(caisson::JoinPath(kOutFolder, name)).value_or("")));
        levelTexts.call<void>("push", file);
    }
    result.set("levelTexts", levelTexts);

    val calculatorFiles = val::array();
    for (const caisson::CalculatorFile& wrap : made.wraps) {
        const std::string name =
            caisson::CalculatorFileName(wrap.fileNumber, calculator->extension);
        val file = val::object();
        file.set("fileNumber", wrap.fileNumber);
        file.set("name", name);
        file.set("ok", wrap.outcome.ok);
        file.set("message", wrap.outcome.message);
        const auto bytes = ReadFile(caisson::JoinPath(kOutFolder, name));
        file.set("bytes", wrap.outcome.ok && bytes ? Bytes(*bytes) : val::null());
        calculatorFiles.call<void>("push", file);
    }
    result.set("calculatorFiles", calculatorFiles);
    result.set("groupFile", val::null());
    if (made.group) {
        const std::string name = made.GroupFileName();
        val file = val::object();
        file.set("name", name);
        file.set("ok", made.group->ok);
        file.set("message", made.group->message);
        const auto bytes = ReadFile(caisson::JoinPath(kOutFolder, name));
        file.set("bytes", made.group->ok && bytes ? Bytes(*bytes) : val::null());
        result.set("groupFile", file);
    }
    result.set("wrapsFailed", made.WrapsFailed());

    // The summary, with the page's names for its folder and controls.
    const std::size_t splitWouldConvert =
        caisson::SplitWouldConvert(made, [&listed](const std::string& path, bool split) {
            return listed.Read(path, split, /*keepBytes=*/false);
        });
    caisson::SummaryWords words;
    words.folder = "calculator files";
    words.splitOption = kSplitOption;
    words.makeCalculatorFiles = kMakeCalculatorFiles;
    const auto word = [&options](const char* name, std::string& into) {
        if (!options.isUndefined() && !options[name].isUndefined())
            into = options[name].as<std::string>();
    };
    word("folder", words.folder);
    word("splitOption", words.splitOption);
    word("makeCalculatorFiles", words.makeCalculatorFiles);
    // levelTexts: false when the page saves the calculator files alone.
    if (!options.isUndefined() && !options["levelTexts"].isUndefined())
        words.levelTextsSaved = options["levelTexts"].as<bool>();
    const caisson::SummaryLines summary = caisson::MakeSummary(made, splitWouldConvert, words);
    result.set("summary",
               refused ? val::null()
                       : ArrayOf(summary.lines, [](const std::string& line) { return val(line); }));
    // Where the lines of earlierRunLines() go once the page knows them.
    result.set("earlierRunAt", summary.earlierRunAt);
    result.set("summaryTellsFailure", caisson::SummaryTellsFailure(made));

    result.set("batchFile", val::null());
    if (request.batchFile && made.complete && !made.error) {
        if (const auto bytes = ReadFile(*request.batchFile)) {
            val file = val::object();
            file.set("name", std::string(caisson::BatchFileName));
            file.set("bytes", Bytes(*bytes));
            result.set("batchFile", file);
        }
    }
    std::filesystem::remove_all(kOutFolder);
    return result;
}

// A colour as canvas 2D takes it; null for none.
val CssColour(caisson::Colour colour) {
    if (colour.alpha == 0) return val::null();
    char text[40];
    if (colour.alpha == 255)
        std::snprintf(text, sizeof text, "rgb(%d,%d,%d)", colour.rgb.red, colour.rgb.green,
                      colour.rgb.blue);
    else
        std::snprintf(text, sizeof text, "rgba(%d,%d,%d,%.4g)", colour.rgb.red, colour.rgb.green,
                      colour.rgb.blue, colour.alpha / 255.0);
    return val(std::string(text));
}

val ShapeObject(const caisson::Shape& shape) {
    static constexpr const char* kKinds[] = {"rect", "roundedRect", "ellipse", "polygon",
                                             "polyline"};
    val object = val::object();
    object.set("kind", kKinds[static_cast<std::size_t>(shape.kind)]);
    object.set("x", shape.x);
    object.set("y", shape.y);
    object.set("width", shape.width);
    object.set("height", shape.height);
    object.set("radius", shape.radius);
    val points = val::array();
    for (const caisson::Point& p : shape.points) {
        points.call<void>("push", p.x);
        points.call<void>("push", p.y);
    }
    object.set("points", points);
    object.set("fill", CssColour(shape.fill));
    object.set("line", CssColour(shape.line));
    object.set("lineWidth", shape.lineWidth);
    return object;
}

// A collection's levels, scanned once, for pictures.
class Levels {
  public:
    explicit Levels(const val& bytes) : levels_(caisson::CollectionLevels::Scan(BytesOf(bytes))) {}
    std::size_t count() const { return levels_.Count(); }
    std::size_t rowCount(std::size_t index) const { return Check(index).RowCount(index); }
    std::size_t columnCount(std::size_t index) const { return Check(index).ColumnCount(index); }
    // "Level 3 of 12 · 7 × 5": the level shown large.
    std::string caption(std::size_t index) const {
        return caisson::LevelCaption(index, levels_.Count(), columnCount(index), rowCount(index));
    }
    // Every level's name under its picture ("Level 3") and caption, each
    // list one text of lines: a call for each of thousands of levels would
    // lengthen the task that makes their pictures.
    val labels() const {
        std::string names;
        std::string captions;
        for (std::size_t i = 0; i < levels_.Count(); ++i) {
            if (i > 0) {
                names += '\n';
                captions += '\n';
            }
            names += caisson::LevelName(i);
            captions += caption(i);
        }
        val object = val::object();
        object.set("names", names);
        object.set("captions", captions);
        return object;
    }
    val rows(std::size_t index) const {
        return ArrayOf(Check(index).Rows(index), [](std::string_view row) { return Bytes(row); });
    }
    val tiles(std::size_t index) const {
        const std::vector<std::string_view> rows = Check(index).Rows(index);
        const std::size_t columns = levels_.ColumnCount(index);
        val object = val::object();
        object.set("columns", columns);
        object.set("rows", rows.size());
        if (columns * rows.size() > caisson::MostLevelCells) {
            object.set("tiles", val::null());
            return object;
        }
        const caisson::TileGrid grid(rows, columns);
        const auto& tiles = grid.Tiles();
        object.set("tiles", Bytes(std::string_view(reinterpret_cast<const char*>(tiles.data()),
                                                   tiles.size())));
        return object;
    }

    // Level index laid out in a canvas of width × height pixels: where its
    // cells go and the tile kind of each; tileShapes gives what each kind
    // shows at that size.
    val picture(std::size_t index, double width, double height) const {
        const caisson::LevelPicture picture = caisson::PictureOf(
            Check(index).Rows(index), levels_.ColumnCount(index), {0, 0, width, height, 1});
        const caisson::PictureLayout& layout = picture.layout;
        val object = val::object();
        object.set("columns", layout.columns);
        object.set("rows", layout.rows);
        object.set("block", layout.block);
        object.set("tile", layout.tile);
        object.set("left", layout.left);
        object.set("top", layout.top);
        object.set("detailed", layout.detailed);
        static_assert(sizeof(caisson::Tile) == 1);
        object.set("cells",
                   Bytes(std::string_view(reinterpret_cast<const char*>(picture.cells.data()),
                                          picture.cells.size())));
        return object;
    }

  private:
    const caisson::CollectionLevels& Check(std::size_t index) const {
        if (index >= levels_.Count()) throw std::out_of_range("no such level");
        return levels_;
    }
    caisson::CollectionLevels levels_;
};

// Each tile kind's shapes, by tile code, for a tile of side pixels.
val TileShapes(double side, bool detailed) {
    val shapes = val::array();
    for (std::size_t kind = 0; kind < caisson::TileKinds; ++kind)
        shapes.call<void>(
            "push", ArrayOf(caisson::TileShapes(static_cast<caisson::Tile>(kind), side, detailed),
                            ShapeObject));
    return shapes;
}

val Palette() {
    static_assert(sizeof(caisson::Tile) == 1);
    static constexpr const char* kNames[caisson::TileKinds] = {
        "none", "floor", "wall", "goal", "box", "boxOnGoal", "player", "playerOnGoal", "unknown"};
    val tiles = val::array();
    for (std::size_t code = 0; code < caisson::TileKinds; ++code) {
        const caisson::Tile tile = static_cast<caisson::Tile>(code);
        val object = val::object();
        object.set("code", code);
        object.set("name", kNames[code]);
        if (tile == caisson::Tile::None) {
            object.set("colour", val::null());
        } else {
            const caisson::Rgb rgb = caisson::ColourOf(tile);
            char hex[8];
            std::snprintf(hex, sizeof hex, "#%02x%02x%02x", rgb.red, rgb.green, rgb.blue);
            object.set("colour", std::string(hex));
            object.set("rgb", ArrayOf(std::vector<int>{rgb.red, rgb.green, rgb.blue},
                                      [](int v) { return val(v); }));
        }
        tiles.call<void>("push", object);
    }
    val palette = val::object();
    palette.set("tiles", tiles);
    palette.set("mostLevelCells", caisson::MostLevelCells);
    return palette;
}

int TileOfByte(int byte) {
    return static_cast<int>(caisson::TileOf(static_cast<char>(byte)));
}

// New files get the modes an ordinary create gives them under mask (the
// module's own mask is 0777 until it is set).
void SetFileCreationMask(int mask) {
    ::umask(static_cast<mode_t>(mask));
}

// A name as the page shows it in its list, report and messages.
std::string VisibleName(const std::string& name) {
    return caisson::VisibleName(name);
}

val Headless(const val& args) {
    const HeadlessRun run = RunHeadless(emscripten::vecFromJSArray<std::string>(args));
    val object = val::object();
    object.set("status", run.status);
    object.set("out", run.out);
    object.set("shownOut", run.shownOut);
    object.set("err", run.err);
    return object;
}

}  // namespace

}  // namespace web

EMSCRIPTEN_BINDINGS(caisson) {
    // The module starts with the mask 0777, which would leave the files it
    // writes unreadable to itself; useHostFiles sets node's.
    web::SetFileCreationMask(022);
    emscripten::function("plan", &web::Plan);
    emscripten::function("summarise", &web::Summarise);
    emscripten::function("planSummariesPacked", &web::PlanSummariesPacked);
    emscripten::function("make", &web::Make);
    emscripten::function("batchLines", &web::BatchLinesOf);
    emscripten::function("palette", &web::Palette);
    emscripten::function("tileOf", &web::TileOfByte);
    emscripten::function("tileShapes", &web::TileShapes);
    emscripten::function("earlierRun", &web::EarlierRun);
    emscripten::function("listTexts", &web::ListTexts);
    emscripten::function("editTexts", &web::EditTexts);
    emscripten::function("addedText", &web::AddedText);
    emscripten::function("nothingDropped", &web::NothingDropped);
    emscripten::function("visibleName", &web::VisibleName);
    emscripten::function("pastedName", &web::PastedName);
    emscripten::function("isCollectionFileName", &web::IsCollectionFileName);
    emscripten::function("earlierRunLines", &web::EarlierRunLines);
    emscripten::function("runHeadless", &web::Headless);
    emscripten::function("setFileCreationMask", &web::SetFileCreationMask);
    emscripten::class_<web::Levels>("Levels")
        .constructor<const val&>()
        .function("count", &web::Levels::count)
        .function("rowCount", &web::Levels::rowCount)
        .function("columnCount", &web::Levels::columnCount)
        .function("labels", &web::Levels::labels)
        .function("caption", &web::Levels::caption)
        .function("rows", &web::Levels::rows)
        .function("tiles", &web::Levels::tiles)
        .function("picture", &web::Levels::picture);
}
