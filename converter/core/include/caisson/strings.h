#pragma once
// Ordered lists of byte-string lines: the file list, the report, the batch
// page and the level text all pass through this interface, so the core never
// needs to know whether a list is held in memory or shown in a widget.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace caisson {

// What ends every line of a list saved to a file, the last one included:
// CR LF, as the calculator's game and the batch file's shell expect.
inline constexpr std::string_view LineBreak = "\r\n";

class TStrings {
  public:
    virtual ~TStrings() = default;

    virtual std::size_t Count() const = 0;
    // The line at index (0 <= index < Count()), bytes unchanged.
    virtual std::string Get(std::size_t index) const = 0;
    virtual void Add(std::string_view line) = 0;
    virtual void Clear() = 0;

    // The bytes that SaveToFile writes. By default every line followed by
    // CR LF, the last one included; an empty list gives no bytes.
    virtual std::string Text() const;

    // Writes Text() to path. An existing file is replaced only by a complete
    // new one. Throws EFCreateError when the file cannot be created and
    // EWriteError when it cannot be written in full; nothing is left behind.
    void SaveToFile(const std::string& path) const;
};

// The in-memory list: not sorted, repeats and empty lines kept. Emptying it
// gives the lines' storage back: a list refilled for every collection of a
// window's life must not keep the room of every long line it ever held.
class TStringList final : public TStrings {
  public:
    TStringList() = default;
    TStringList(std::initializer_list<std::string> lines) : lines_(lines) {}

    std::size_t Count() const override { return lines_.size(); }
    std::string Get(std::size_t index) const override { return lines_.at(index); }
    void Add(std::string_view line) override;
    void Clear() override;
    std::string Text() const override;

    const std::vector<std::string>& lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
};

}  // namespace caisson
