// The helper facade: each slot reaches its own helper function.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ulvhlps/hlpfacade.h"
#include "w32/error.h"

using ulvhlps::gethlp;
using ulvhlps::hlp_c;

TEST(HelperFacade, SlotsForwardToTheirOwnFunctions) {
    ulvhlps::hlp_c_ex& h = *gethlp();
    const char* path = "/spool/job.fax.tif";
    EXPECT_STREQ(h.getextension(path), hlp_c::getextension(path));
    EXPECT_STREQ(h.getfilename(path), hlp_c::getfilename(path));
    EXPECT_EQ(h.isextension(path, "x.TIF"), 1);
    EXPECT_EQ(h.isextension(path, "fax"), 0);

    char a[64] = "/spool/job.fax.tif", b[64] = "/spool/job.fax.tif";
    h.changefilenameandext(a, sizeof a, "cover", ".txt");
    hlp_c::changefilenameandext(b, sizeof b, "cover", ".txt");
    EXPECT_STREQ(a, b);
    std::strcpy(a, "/spool/job.tif");
    EXPECT_EQ(h.changeextension(a, "page.png"), 1);
    EXPECT_STREQ(a, "/spool/job.png");

    std::strcpy(a, "Dear NAME,");
    EXPECT_EQ(h.replacenocase(a, sizeof a, "name", "Ann"), 1);
    EXPECT_STREQ(a, "Dear Ann,");
    std::strcpy(a, "/spool/");
    h.removebackslash(a);
    EXPECT_STREQ(a, "/spool");
    EXPECT_EQ(h.isempty(""), 1);
    EXPECT_EQ(h.isempty("x"), 0);
    EXPECT_EQ(h.isemptyw(nullptr), 1);
    EXPECT_EQ(h.isemptyw(u"x"), 0);

    hlp_c::setrandomseed(77);
    const int first = hlp_c::getrandom(1000);
    hlp_c::setrandomseed(77);
    EXPECT_EQ(h.getrandom(1000), first);

    char text[128], direct[128];
    EXPECT_EQ(h.formatmessage(text, sizeof text, w32::ERROR_ACCESS_DENIED, nullptr),
              hlp_c::formatmessage(direct, sizeof direct, w32::ERROR_ACCESS_DENIED, nullptr));
    EXPECT_STREQ(text, direct);
    w32::DWORD major = 0, minor = 0, build = 0, m2 = 0, n2 = 0, b2 = 0;
    EXPECT_EQ(h.getosversion(&major, &minor, &build), hlp_c::getosversion(&m2, &n2, &b2));
    EXPECT_EQ(major, m2);
}
