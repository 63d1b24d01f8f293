#pragma once

#include "ui/Geometry.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ui {

class Image;

// Why a picture file gave no image.
enum class ImageDecodeFailure { none, missing, tooLarge, notAnImage };

struct DecodedImage {
    std::shared_ptr<Image> image;
    ImageDecodeFailure failure = ImageDecodeFailure::none;
};

// Picture files (PNG, JPEG and the other formats gdk-pixbuf reads) decoded straight to the size
// they are shown at. The file's size and the picture's dimensions are read first: a file larger
// than maximumFileSize, or a picture of more than maximumPixels, is refused without being
// decoded, so a crafted file cannot take the memory of a decode bomb.
class ImageDecoder {
public:
    static constexpr std::uintmax_t maximumFileSize = 32u << 20; // 32 MiB
    static constexpr double maximumPixels = 8192.0 * 8192.0;     // 64 megapixels (2^26)

    // Decodes to the smallest size that covers `size` points at `scale` pixels per point, as an
    // aspect-fill picture shows it (never larger than the picture itself). Blocks: call it off the
    // main thread.
    static DecodedImage decode(const std::string& path, Size size, double scale);

    // A decode under way in the background; cancelled, it delivers nothing.
    class Request {
    public:
        void cancel() { cancelled_ = true; }
        bool isCancelled() const { return cancelled_; }

    private:
        std::atomic<bool> cancelled_{false};
    };
    // Decodes on the decoding queue, never on the main thread, and hands the result to `done` on
    // the main queue, unless the request was cancelled meanwhile.
    static std::shared_ptr<Request> decodeInBackground(const std::string& path, Size size, double scale,
                                                       std::function<void(DecodedImage)> done);
};

} // namespace ui
