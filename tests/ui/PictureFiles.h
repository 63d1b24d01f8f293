#pragma once

// Picture files for the tests that read them: real PNG and JPEG pictures written with gdk-pixbuf,
// and the header alone of a PNG that declares any size (what a decode bomb shows before it is
// decoded).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <vector>

namespace picture_files {

inline std::uint32_t crc32(const std::vector<unsigned char>& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void bigEndian(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift : {24, 16, 8, 0})
        out.push_back(static_cast<unsigned char>(v >> shift));
}

inline void addChunk(std::vector<unsigned char>& file, std::vector<unsigned char> chunk) {
    bigEndian(file, std::uint32_t(chunk.size() - 4));
    file.insert(file.end(), chunk.begin(), chunk.end());
    bigEndian(file, crc32(chunk));
}

// The start of a PNG that declares its size, and the first bytes of its pixel data.
inline void writePngHeader(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height) {
    std::vector<unsigned char> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header{'I', 'H', 'D', 'R'};
    bigEndian(header, width);
    bigEndian(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB
    addChunk(file, header);
    addChunk(file, {'I', 'D', 'A', 'T', 0x78, 0x9C, 0x62, 0x00});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), long(file.size()));
}

// A picture of the size given, red on the left half and blue on the right, saved as `type`
// ("png", "jpeg"); false when it could not be written.
inline bool writePicture(const std::filesystem::path& path, int width, int height, const char* type,
                         bool alpha = false) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
    if (!pixbuf) return false;
    int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            guchar* p = pixels + y * stride + x * channels;
            p[0] = x < width / 2 ? 255 : 0;
            p[1] = 0;
            p[2] = x < width / 2 ? 0 : 255;
            if (alpha) p[3] = 128;
        }
    bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), type, nullptr, nullptr);
    g_object_unref(pixbuf);
    return saved;
}

} // namespace picture_files
