/*
 * Each getter and setter opens the INI file afresh through Store(), so no value is cached here
 * between calls. Getters go through Value(), setters through SetValue(), and both turn a refused
 * store into harmless results: an invalid QVariant on reading, a dropped write on saving. Callers
 * therefore get defaults, not errors. Setters for folders, rectangle and share also ignore
 * unusable values, which leaves the earlier one remembered.
 */
#include "settings.h"

#include <QSettings>
#include <QStandardPaths>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "vcl/bytes.h"

namespace settings {
namespace {

constexpr const char* CollectionsKey = "folders/collections";
constexpr const char* DestinationKey = "folders/destination";
constexpr const char* SplitKey = "options/split";
constexpr const char* CalculatorKey = "options/calculator";
constexpr const char* GroupKey = "options/group";
constexpr const char* WindowRectKey = "window/rect";
constexpr const char* FilesListShareKey = "window/filesListShare";

QString FileName() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/caisson/caisson.conf";
}

// The store, or nothing when the settings file is there but is not a regular
// file (through links): a FIFO would block the reader until some writer came,
// a device or a folder holds no settings. Such a file is left alone, and
// said so once per run.
std::optional<QSettings> Store() {
    const QString name = FileName();
    std::error_code error;
    // The overload taking an error code does not throw. A status that cannot be determined matches
    // neither type accepted below, so the store is refused.
    const auto type = std::filesystem::status(vcl::ToStdString(name.toLocal8Bit()), error).type();
    // A missing file must pass, or the first write could never create it.
    if (type == std::filesystem::file_type::regular ||
        type == std::filesystem::file_type::not_found)
        return std::make_optional<QSettings>(name, QSettings::IniFormat);
    static bool told = false;
    if (!told) {
        told = true;
        std::fprintf(stderr, "caisson: %s is not a regular file; the settings are ignored\n",
                     name.toLocal8Bit().constData());
    }
    return std::nullopt;
}

QVariant Value(const char* key) {
    const std::optional<QSettings> store = Store();
    return store ? store->value(key) : QVariant();
}

void SetValue(const char* key, const QVariant& value) {
    if (std::optional<QSettings> store = Store()) store->setValue(key, value);
}

// A missing key gives an invalid QVariant, which becomes an empty byte array and so an empty
// string.
std::string Read(const char* key) {
    return vcl::ToStdString(Value(key).toByteArray());
}

void Write(const char* key, const std::string& folder) {
    if (folder.empty()) return;
    SetValue(key, vcl::ToByteArray(folder));
}

}  // namespace

std::string CollectionsFolder() {
    return Read(CollectionsKey);
}
void SetCollectionsFolder(const std::string& folder) {
    Write(CollectionsKey, folder);
}

std::string DestinationFolder() {
    return Read(DestinationKey);
}
void SetDestinationFolder(const std::string& folder) {
    Write(DestinationKey, folder);
}

bool SplitLargeCollections() {
    return Value(SplitKey).toBool();
}
void SetSplitLargeCollections(bool on) {
    SetValue(SplitKey, on);
}

// The reference is to the entry found by name, or to TI89 when the lookup gives null.
const caisson::Calculator& Calculator() {
    const caisson::Calculator* chosen =
        caisson::CalculatorNamed(Value(CalculatorKey).toString().toStdString());
    return chosen ? *chosen : caisson::TI89;
}
// Stored without the option's first character, the form Calculator() looks up. The length is
// passed because the data need not end in a null; option must not be empty, as substr(1) would
// throw.
void SetCalculator(const caisson::Calculator& calculator) {
    SetValue(CalculatorKey, QString::fromLatin1(calculator.option.substr(1).data(),
                                                static_cast<int>(calculator.option.size() - 1)));
}

bool GroupFile() {
    return Value(GroupKey).toBool();
}
void SetGroupFile(bool on) {
    SetValue(GroupKey, on);
}

QRect WindowRect() {
    const QVariant rect = Value(WindowRectKey);
    return rect.canConvert<QRect>() ? rect.toRect() : QRect();
}
void SetWindowRect(const QRect& outer) {
    if (outer.isValid()) SetValue(WindowRectKey, outer);
}

double FilesListShare() {
    bool ok = false;
    const double share = Value(FilesListShareKey).toDouble(&ok);
    // Text that is no number clears ok; an edited 1.5 fails the range test. Both give 0.
    return ok && share > 0 && share < 1 ? share : 0;
}
void SetFilesListShare(double share) {
    if (share > 0 && share < 1) SetValue(FilesListShareKey, share);
}

}  // namespace settings
