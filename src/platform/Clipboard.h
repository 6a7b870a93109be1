#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

// The system clipboard, as text. The desktop backend goes through SDL (it needs the video
// subsystem, so a headless run without a window reports failure); tests install the memory
// backend, which keeps the text in the process.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Answers whether the text reached the clipboard.
    virtual bool SetText(const std::string& text) = 0;
    // The clipboard's text, or none when it holds none or cannot be read.
    [[nodiscard]] virtual std::optional<std::string> GetText() const = 0;

    // The clipboard in use (the desktop one unless another was installed).
    [[nodiscard]] static Clipboard& Instance();
    // Replaces the clipboard in use; none restores the desktop one.
    static void Install(std::unique_ptr<Clipboard> clipboard);
};

class SdlClipboard : public Clipboard {
public:
    bool SetText(const std::string& text) override;
    [[nodiscard]] std::optional<std::string> GetText() const override;
};

class MemoryClipboard : public Clipboard {
public:
    bool SetText(const std::string& text) override {
        stored = text;
        return true;
    }
    [[nodiscard]] std::optional<std::string> GetText() const override { return stored; }

private:
    std::optional<std::string> stored;
};

}  // namespace platform
