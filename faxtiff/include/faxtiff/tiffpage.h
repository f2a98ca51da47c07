// tiffpage_c: one page of a fax TIFF file held in memory for display: the
// page decoded at fine line spacing (1728 pixels wide, a normal-resolution
// page's lines doubled), optionally scaled to a percentage or to fit a box,
// and drawn into a 1-bit image (faxbitmap_s, set bit white), which stands
// for the device context. Results: nonzero on success, 0 on failure; no
// error text. Objects are not copied (each owns its decoded page).
#pragma once

#include <cstdint>
#include <string>

#include "faxtiff/bitimage.h"
#include "faxtiff/bitmap.h"

namespace bxpages {
class tiffpagereader_c;
}

class BXPAGES_CLASS tiffpage_i {
public:
    tiffpage_i() = default;
    tiffpage_i(const tiffpage_i&) = default;
    tiffpage_i& operator=(const tiffpage_i&) = default;
    virtual ~tiffpage_i() = default;

    // Loads page `page` (from 1) of a fax file.
    virtual int load(const char* path, unsigned long page) = 0;
    virtual void unload() = 0;
    virtual long getwidth() = 0;   // 1728 while a page is held, else 0
    virtual long getheight() = 0;  // its line count at fine spacing, else 0
    // Scales to the largest percentage that fits the box; the percentage is
    // stored through percent when not null. The two ints are not read.
    virtual int prescale_fit(const faxbitmap_s* target, int, int, int boxwidth, int boxheight, int* percent,
                             int flag) = 0;
    // Scales the page to percent: flag nonzero keeps every black pixel (a
    // target pixel is black when any pixel it covers is), flag 0 takes the
    // nearest pixel. target is not read.
    virtual int prescale(const faxbitmap_s* target, int percent, int flag) = 0;
    // Draws at x, y: flag 4 the page at full size, else the scaled page;
    // flag 1 draws nothing (0); flag 2 stretches at the same size.
    virtual int display(faxbitmap_s* target, int x, int y, unsigned long flags) = 0;
    virtual int display(faxbitmap_s* target, int x, int y) = 0;
    // 0 the page buffer; 1 its size in bytes (in the pointer value); 2 the
    // page as a const faxbitmap_s*; 3 the scaled page as one; else null.
    virtual void* getdata(long what) = 0;
};

class BXPAGES_CLASS tiffpage_c : public tiffpage_i {
public:
    tiffpage_c();
    tiffpage_c(const tiffpage_c&) = delete;
    tiffpage_c& operator=(const tiffpage_c&) = delete;
    ~tiffpage_c() override;

    int load(const char* path, unsigned long page) override;
    void unload() override;
    long getwidth() override;
    long getheight() override;
    int prescale_fit(const faxbitmap_s* target, int, int, int boxwidth, int boxheight, int* percent,
                     int flag) override;
    int prescale(const faxbitmap_s* target, int percent, int flag) override;
    int display(faxbitmap_s* target, int x, int y, unsigned long flags) override;
    int display(faxbitmap_s* target, int x, int y) override;
    void* getdata(long what) override;
    // After a load that failed: true when the page is one no reader can read
    // faithfully (lines without EOLs that outnumber its ImageLength), which
    // is to be refused rather than read another way.
    bool unreadable() const { return unreadable_; }

protected:
    bxpages::tiffpagereader_c* allocate();
    void deallocate();

private:
    bxpages::tiffpagereader_c* page_ = nullptr;
    faxbitmap_s pagebitmap_{};  // over the page buffer, when made
    bool haspagebitmap_ = false;
    std::vector<unsigned char> scaledbits_;
    faxbitmap_s scaled_{};
    bool hasscaled_ = false;
    bool unreadable_ = false;
    // Where the page loaded last lies in its file, so that a later page of
    // the same, unchanged file is found from there instead of from the first
    // page: the file (name, device, inode, size, modification time), the
    // page's number and the offset of the next page's directory.
    std::string path_;
    std::uint64_t device_ = 0, inode_ = 0, size_ = 0, modified_ = 0;
    unsigned long filepage_ = 0;
    std::uint32_t nextdirectory_ = 0;
};
