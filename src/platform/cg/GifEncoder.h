#pragma once
// The GIF encoder: animated GIF89a files from pictures, one colour table per frame cut from
// every pixel of the frame.
//
// - GifPixelSource: a picture's pixels (any QImage, held as 8-bit RGBA) and their size.
// - GifColorTable: at most 256 colours cut from every pixel of a pixel source (libimagequant,
//   or where the build lacks it a median cut followed by a few rounds of moving each colour to
//   the mean of the pixels nearest to it), optionally with a transparent first entry. Thin
//   lines and small text, a few pixels among hundreds of thousands, keep their own colours.
//   The same pixels always give the same table.
// - GifImageFrame: a pixel source mapped onto a colour table (quantise()), with a delay in
//   seconds and x and y offsets. Every pixel takes its nearest table colour (squared RGB
//   distance, the lower index on ties), found through a cache of the colours already met;
//   frames may be quantised on several threads at once.
// - GifEncoder: a file for a screen size and a global colour table; addImageFrame writes a
//   graphic control block (the delay, in hundredths of a second, and the transparent index
//   when the frame's table has one), the image descriptor with the frame's local table, and
//   the LZW-coded pixels; close writes the trailer. No application extension is written, so
//   the file carries no repeat count.
// The encoder writes through giflib, one call per block, into the file it was opened on; a
// write that fails is remembered (error()) and every later call does nothing.
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace cg {

struct GifColor {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(GifColor a, GifColor b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
};

class GifPixelSource {
public:
    GifPixelSource() = default;
    explicit GifPixelSource(const QImage& image);
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    bool isNull() const { return image_.isNull(); }
    // Format_RGBA8888 (not premultiplied).
    const QImage& image() const { return image_; }

private:
    QImage image_;
};

class GifColorTable {
public:
    static constexpr int kMaxColors = 256;

    GifColorTable() = default;
    // Cut from every pixel of the source; with `transparentFirstEntry`, entry 0 is the
    // transparent colour (for the pixels less than half opaque, which bring no colour of their
    // own) and at most 255 others follow.
    static GifColorTable fromPixelSource(const GifPixelSource& source, bool transparentFirstEntry);

    const std::vector<GifColor>& colors() const { return colors_; }
    bool hasTransparentEntry() const { return transparent_; }
    // The index of the colour nearest to (r, g, b) among the opaque entries.
    int nearestIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;

private:
    void buildSearchOrder();

    std::vector<GifColor> colors_;
    bool transparent_ = false;
    // Opaque entries sorted by green, for the nearest-colour search.
    std::vector<std::uint8_t> byGreen_;
};

class GifImageFrame {
public:
    GifImageFrame(GifPixelSource source, GifColorTable table, double delay);

    const GifPixelSource& pixelSource() const { return source_; }
    const GifColorTable& colorTable() const { return table_; }
    double delay() const { return delay_; }
    std::uint16_t xOffset() const { return xOffset_; }
    std::uint16_t yOffset() const { return yOffset_; }
    void setXOffset(std::uint16_t x) { xOffset_ = x; }
    void setYOffset(std::uint16_t y) { yOffset_ = y; }

    // Maps every pixel onto the table (once; later calls do nothing). Safe to call on
    // different frames from different threads.
    void quantise();
    bool isQuantised() const { return !indexes_.empty() || source_.width() * source_.height() == 0; }
    // One table index per pixel, row by row (quantises first when needed).
    const std::vector<std::uint8_t>& indexes();

private:
    GifPixelSource source_;
    GifColorTable table_;
    double delay_ = 0;
    std::uint16_t xOffset_ = 0;
    std::uint16_t yOffset_ = 0;
    std::vector<std::uint8_t> indexes_;
};

class GifEncoder {
public:
    // Opens (creating or truncating) the file and writes the header, the logical screen
    // descriptor and the global colour table. Check isValid().
    GifEncoder(const QString& path, int width, int height, const GifColorTable& globalTable);
    ~GifEncoder();
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;

    bool isValid() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    bool addImageFrame(GifImageFrame& frame);
    // Writes the trailer and closes the file; answers whether everything was written.
    bool close();

    // Whether this build can write GIF at all.
    static bool isAvailable();

private:
    struct File;
    std::unique_ptr<File> file_;
    QString error_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace cg
