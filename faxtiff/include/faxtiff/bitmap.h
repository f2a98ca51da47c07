// The bitmap classes of the fax TIFF library, for programs that compose fax
// pages: an in-memory BMP image (file header, info header, colour table and
// pixel rows) filled from a raster or a rendered text band, saved as a BMP
// file or as pages of a TIFF file; its 1-bit form reads TIFF pages, scales
// and lays one bitmap over the top or bottom rows of another.
//
// Every operation returns true on success; on failure it returns false and
// leaves a text "Class::Operation():  message" for GetErrorMsg.
//
// 1-bit bitmaps: a set bit is black (colour table white, then black), pixels
// from the most significant bit, rows stored bottom row first, each row
// padded to 32 bits. Text bands are drawn with Pango/Cairo; a font name that
// is not installed is matched by fontconfig ("Arial" gives Liberation Sans).
// Copies of a bitmap copy its pixels; open TIFF files stay with the original.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define BXPAGES_CLASS __attribute__((visibility("default")))

// A text band: also the header and footer description of tiffProcessEx.
struct rendertext_s {
    const char16_t* text;  // the text to draw
    const char* fontname;  // font face name
    std::int32_t fontsize; // points
    std::int32_t alignment;  // 1 left, 2 right, anything else centred
};

// A plain raster in memory, the drawing surface that stands for a platform
// bitmap: rows top first, `stride` bytes each. bitcount 1: pixels from the
// most significant bit, a set bit white (as faxbitmap_s); 24: blue, green,
// red; 32: blue, green, red, unused. Rows of other bit counts (4, 8, 16) are
// taken as they are. The owner of `bits` is the one who made it.
struct faxraster_s {
    int width;
    int height;
    int bitcount;
    int stride;
    unsigned char* bits;
};

typedef struct tiff TIFF;

#pragma pack(push, 1)
struct bmpfileheader_s {
    std::uint16_t type;  // "BM"
    std::uint32_t size;
    std::uint16_t reserved1;
    std::uint16_t reserved2;
    std::uint32_t offbits;
};
#pragma pack(pop)
static_assert(sizeof(bmpfileheader_s) == 14);

struct bmpinfoheader_s {
    std::uint32_t size;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t planes;
    std::uint16_t bitcount;
    std::uint32_t compression;
    std::uint32_t sizeimage;
    std::int32_t xpelspermeter;
    std::int32_t ypelspermeter;
    std::uint32_t clrused;
    std::uint32_t clrimportant;
};
static_assert(sizeof(bmpinfoheader_s) == 40);

class BXPAGES_CLASS IBitmap {
public:
    IBitmap() = default;
    IBitmap(const IBitmap&) = default;
    IBitmap& operator=(const IBitmap&) = default;
    virtual ~IBitmap() = default;

    // Takes a raster into memory; with width and height of 1 or more only
    // its top-left width x height pixels (through CropBitmap).
    virtual bool CreateBitmap(const faxraster_s* source, int width, int height) = 0;
    // A new raster of width x height pixels at bitcount (1, 24 or 32) holding
    // the top-left part of source (white beyond it); release it with
    // Bitmap::ReleaseRaster.
    virtual bool CropBitmap(const faxraster_s* source, unsigned short bitcount, faxraster_s* out, int width,
                            int height) = 0;
    // Draws a text band 1728 pixels wide (black on white) and takes it in.
    // The two unsigned long arguments are not read.
    virtual bool RenderText(const rendertext_s* text, unsigned long, unsigned long, unsigned short bitcount) = 0;
    virtual bool Save(const char* path) = 0;
    virtual bool SaveAsTiff(const char* path, unsigned short compression) = 0;
    virtual bool SaveAsTiff_NextPage(unsigned short compression) = 0;
    // Dumps the headers and colour table of a BMP file to standard output.
    virtual bool PrintBitmapInfo(const char* path) = 0;
    virtual const char* GetErrorMsg() = 0;
};

class BXPAGES_CLASS Bitmap : public virtual IBitmap {
public:
    Bitmap();
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    ~Bitmap() override;

    bool CreateBitmap(const faxraster_s* source, int width, int height) override;
    bool CropBitmap(const faxraster_s* source, unsigned short bitcount, faxraster_s* out, int width,
                    int height) override;
    bool RenderText(const rendertext_s* text, unsigned long, unsigned long, unsigned short bitcount) override;
    bool Save(const char* path) override;
    bool SaveAsTiff(const char* path, unsigned short compression) override;
    bool SaveAsTiff_NextPage(unsigned short compression) override;
    bool PrintBitmapInfo(const char* path) override;
    const char* GetErrorMsg() override;

    // Frees the bits of a raster made by CropBitmap.
    static void ReleaseRaster(faxraster_s* raster);

    // Read access for callers that hand the image on.
    const bmpfileheader_s& FileHeader() const { return fileheader_; }
    const bmpinfoheader_s& InfoHeader() const { return infoheader_; }
    const std::vector<unsigned char>& Pixels() const { return pixels_; }

protected:
    void ClearMemory(bool close);
    void InitMemory(bool forget);
    bool GetColourTable(unsigned char* buffer, unsigned int length);
    bool SetOffset(unsigned int offset);
    bool ReadColourIndices(char* buffer, unsigned int length);
    void SetError(std::string text) { error_ = std::move(text); }

    bmpfileheader_s fileheader_{};
    bmpinfoheader_s infoheader_{};
    std::vector<unsigned char> colours_;  // clrused x 4 bytes: blue, green, red, 0
    std::vector<unsigned char> pixels_;   // sizeimage bytes, rows as in a BMP file
    std::string error_;
    TIFF* tifout_ = nullptr;
    std::uint32_t offset_ = 0;
};

class BXPAGES_CLASS IBitmap1bpp : public virtual IBitmap {
public:
    enum Position { Top = 0, Bottom = 1 };

    IBitmap1bpp() = default;
    IBitmap1bpp(const IBitmap1bpp&) = default;
    IBitmap1bpp& operator=(const IBitmap1bpp&) = default;
    ~IBitmap1bpp() override = default;

    using IBitmap::CreateBitmap;
    using IBitmap::RenderText;
    // A 1-bit bitmap from rows bottom first, set bit black.
    virtual bool CreateBitmap(long width, long height, unsigned char* bits) = 0;
    // A page of a TIFF file (with a path its first, else the open file's
    // current one) of any kind libtiff reads as RGBA, black where darker
    // than half over white paper (Rec. 601 luma below 128). A page that does
    // not decode, or that libtiff reports an error for, fails.
    virtual bool CreateBitmapFromTiff(const char* path) = 0;
    virtual bool CreateBitmapFromTiff_NextPage() = 0;
    virtual bool Resize(long width, long height) = 0;
    virtual bool ResizeProportionally(long width) = 0;
    virtual bool RenderText(const rendertext_s* text, unsigned long, unsigned long) = 0;
    // Puts the other bitmap's rows over this one's top or bottom rows (as
    // they are, not combined); it must have the same row stride and no more
    // rows.
    virtual bool Superimpose(IBitmap1bpp& other, Position position) = 0;
};

class BXPAGES_CLASS Bitmap_1bpp : public IBitmap1bpp, public Bitmap {
public:
    static const std::uint16_t BPP = 1;

    Bitmap_1bpp();
    Bitmap_1bpp(const Bitmap_1bpp& other);
    Bitmap_1bpp& operator=(const Bitmap_1bpp& other);
    ~Bitmap_1bpp() override;

    bool CreateBitmap(const faxraster_s* source, int width, int height) override {
        return Bitmap::CreateBitmap(source, width, height);
    }
    bool CropBitmap(const faxraster_s* source, unsigned short bitcount, faxraster_s* out, int width,
                    int height) override {
        return Bitmap::CropBitmap(source, bitcount, out, width, height);
    }
    bool RenderText(const rendertext_s* text, unsigned long a, unsigned long b, unsigned short bitcount) override {
        return Bitmap::RenderText(text, a, b, bitcount);
    }
    bool Save(const char* path) override { return Bitmap::Save(path); }
    bool SaveAsTiff(const char* path, unsigned short compression) override {
        return Bitmap::SaveAsTiff(path, compression);
    }
    bool SaveAsTiff_NextPage(unsigned short compression) override {
        return Bitmap::SaveAsTiff_NextPage(compression);
    }
    bool PrintBitmapInfo(const char* path) override { return Bitmap::PrintBitmapInfo(path); }
    const char* GetErrorMsg() override { return Bitmap::GetErrorMsg(); }

    bool CreateBitmap(long width, long height, unsigned char* bits) override;
    bool CreateBitmapFromTiff(const char* path) override;
    bool CreateBitmapFromTiff_NextPage() override;
    bool Resize(long width, long height) override;
    bool ResizeProportionally(long width) override;
    bool RenderText(const rendertext_s* text, unsigned long a, unsigned long b) override {
        return Bitmap::RenderText(text, a, b, BPP);
    }
    bool Superimpose(IBitmap1bpp& other, Position position) override;

protected:
    // Nearest-neighbour scaling of the pixel rows into out (width x height,
    // rows of (width + 31) / 32 x 4 bytes); lets PixelsBuffer's texts through.
    void Scale(unsigned char* out, long width, long height);
    // The headers of a width x height bitmap, without resolution.
    void fillheaders(long width, long height);
    // The resolution of tifin_'s current page into the info header.
    void readresolution();

    TIFF* tifin_ = nullptr;
};

// A 1-bit pixel cursor over a caller's buffer (rows of (width + 31) / 32 x 4
// bytes, set bit 1). Out-of-range reads and writes throw std::runtime_error
// with the texts "PixelsBuffer::GetValue():  ..." and "PixelsBuffer::Append():  ...".
class BXPAGES_CLASS PixelsBuffer {
public:
    PixelsBuffer(int width, int height, unsigned char* data);
    int GetValue(long x, long y) const;
    void Append(int value);

private:
    int width_;
    int height_;
    int stride_;
    unsigned char* data_;
    int bit_ = 7;
    int byte_ = 0;
    int row_ = 0;
    int written_ = 0;
};
