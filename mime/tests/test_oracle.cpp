// Mails built the way the SMTP gateway builds them, saved and then read by
// Python's email package (policy.default): the structure, every decoded
// body byte for byte, the file names, the subject, the sender and the date
// must come out as they went in. GMime 3 reads the subject and the file
// names too (it joins adjacent encoded words before decoding them). Mails
// of classic uuencoded files are read by Python and by the library alike.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>

#include "gmimereader.h"
#include "mimetest.h"
#include "w32/file.h"
#include "w32/text.h"

using namespace mime;
using mimetest::Lib;

namespace {

// The data is the raw file content before any transfer encoding. A std::string carries its own
// length, so zero bytes inside count. The name stays UTF-16 because AddAttachment takes it so, and
// check() turns it into UTF-8 to compare it with what the other readers found.
struct Attachment {
    std::u16string name;
    std::string data;
};

// The same object serves as input and as expectation: build() makes the mail from it and check()
// compares what Python and GMime read with its fields. A new field therefore needs a line in both.
struct Mail {
    std::u16string subject;
    std::vector<std::string> receivers;
    std::string text;  // UTF-8 body
    std::u16string jobName;
    std::string job;  // XML
    std::vector<Attachment> attachments;
};

// The gateway's building road.
std::string build(Lib& lib, const Mail& mail, const std::string& file) {
    CMimeMessage* m = nullptr;
    EXPECT_EQ(CreateMimeMessage(&m, lib.ctx()), w32::S_OK);
    // The top starts as multipart/alternative. The structure check() expects has multipart/mixed
    // at the top with the alternative as its first child, so adding the first attachment moves the
    // alternative one level down.
    m->SetHeader("Content-Type", "multipart/alternative");
    CMimeEntity* text = m->AddChild("text/plain; charset=\"utf-8\"");
    text->SetHeader("Content-Transfer-Encoding", "base64");
    mimetest::setBody(text, mail.text);
    std::string to;
    for (const std::string& r : mail.receivers) {
        // AddHeader gives each receiver a field of its own. check() compares these fields with the
        // receivers in their order, so the loop must not sort or merge them.
        EXPECT_TRUE(m->AddHeader("x-receiver", r.c_str()));
        to += r + ";";
    }
    m->SetHeader("To", to.c_str());
    m->SetHeaderW("x-sender", u"sender@example.com");
    m->SetMimeVersion(1);
    m->SetHeaderW("From", u"sender@example.com");
    m->SetHeaderW("Subject", mail.subject.c_str());
    CMimeEntity* job = m->AddAttachment("application/octet-stream", mail.jobName.c_str(), 0);
    job->SetHeader("Content-Transfer-Encoding", "quoted-printable");
    mimetest::setBody(job, mail.job);
    for (const Attachment& a : mail.attachments) {
        CMimeEntity* p = m->AddAttachment("application/octet-stream", a.name.c_str(), 0);
        p->SetHeader("Content-Transfer-Encoding", "base64");
        mimetest::setBody(p, a.data);
    }
    m->SetMimeVersion(1);
    std::u16string wp = w32::text::utf8ToUtf16(file);
    EXPECT_EQ(m->SaveToFile(wp.c_str(), 0), w32::S_OK);
    // No Date was set above, so the field is there only once the mail has been saved. The text is
    // copied into a std::string before the message that owns the field is released.
    std::string date = m->FindHeader("Date")->Value();
    ReleaseMimeMessage(m);
    return date;
}

// The generator comes by reference, so one call after another in a test gives different bytes,
// while the fixed seed of each test gives the same bytes in every run. The C++ standard lays down
// the output of mt19937, so this holds on each platform.
std::string binary(std::mt19937& rng, std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

// Joins with a line feed between the items and none at the end: {"a", "b"} gives "a\nb" and an
// empty list gives "". receivers.txt is compared with this byte for byte.
std::string lines(const std::vector<std::string>& v) {
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "\n" : "") + v[i];
    return s;
}

// check() does the whole trip for one mail: build and save it, let Python take it apart into a
// folder, let GMime read it too, and compare. The counters give each mail and each folder a new
// name, so a test may call check() many times without reading the results of an earlier mail.
class MimeOracle : public testing::Test {
protected:
    // Python's reading of a mail file: the folder oracle.py wrote.
    std::string oracle(const std::string& file) {
        std::string out = lib_.path("oracle" + std::to_string(++o_));
        w32::CreateDirectoryA(out.c_str(), nullptr);
        // The script's error output is joined to its standard output, so a Python traceback lands
        // in the log that the failure message below prints.
        std::string cmd = "/usr/bin/python3 " MIME_TEST_DIR "/oracle.py " + file + " " + out + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        EXPECT_NE(p, nullptr);
        // ASSERT macros return without a value and so cannot stand in a function that returns a
        // string. EXPECT notes the failure and this line leaves by hand, before fread would get a
        // null stream.
        if (!p) return out;
        std::string log;
        char buf[4096];
        // The pipe is read to its end before pclose, which closes the reading side first: a script
        // still writing then would fail on the closed pipe.
        for (std::size_t k; (k = fread(buf, 1, sizeof buf, p)) > 0;) log.append(buf, k);
        // pclose gives the wait status of the shell, which is 0 only for a normal exit with code
        // 0.
        EXPECT_EQ(pclose(p), 0) << log;
        return out;
    }
    void check(const Mail& mail) {
        if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
        std::string file = lib_.path("mail" + std::to_string(++n_) + ".eml");
        std::string date = build(lib_, mail, file);
        std::string out;
        ASSERT_NO_FATAL_FAILURE(out = oracle(file));

        // One line for each part in reading order: depth, content type, file name. A part without
        // a name keeps the blank before the empty name, hence the blanks before the line feeds.
        // The depths show the text inside the alternative at 2 and the job beside the alternative
        // at 1.
        std::string structure = "0 multipart/mixed \n1 multipart/alternative \n2 text/plain \n1 "
                                "application/octet-stream " +
                                mimetest::u8(mail.jobName) + "\n";
        for (const Attachment& a : mail.attachments)
            structure += "1 application/octet-stream " + mimetest::u8(a.name) + "\n";
        EXPECT_EQ(ulvtest::readFile(out + "/structure.txt"), structure);
        // gmimeRead is expected to return the subject first and then the file names in part order,
        // so the job's name stands before those of the attachments.
        std::vector<std::string> gmime{mimetest::u8(mail.subject), mimetest::u8(mail.jobName)};
        for (const Attachment& a : mail.attachments) gmime.push_back(mimetest::u8(a.name));
        EXPECT_EQ(gmimeRead(file), gmime);
        EXPECT_EQ(ulvtest::readFile(out + "/subject.txt"), mimetest::u8(mail.subject));
        EXPECT_EQ(ulvtest::readFile(out + "/from.txt"), "sender@example.com");
        EXPECT_EQ(ulvtest::readFile(out + "/receivers.txt"), lines(mail.receivers));
        EXPECT_EQ(ulvtest::readFile(out + "/defects.txt"), "");
        // The part numbers count leaves only, not multiparts: 0 is the text, 1 the job, and the
        // attachments start at 2, so the third attachment is part_4.bin.
        EXPECT_EQ(ulvtest::readFile(out + "/part_0.bin"), mail.text);
        EXPECT_EQ(ulvtest::readFile(out + "/part_1.bin"), mail.job);
        for (std::size_t i = 0; i < mail.attachments.size(); ++i)
            EXPECT_EQ(ulvtest::readFile(out + "/part_" + std::to_string(i + 2) + ".bin"), mail.attachments[i].data)
                << mimetest::u8(mail.attachments[i].name);
        // The date as Python reads it: the local time with its offset.
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        // localtime_r need not look at TZ by itself. A test may have changed the variable, so it
        // is read again here.
        tzset();
        localtime_r(&now, &tm);
        char prefix[16];
        std::strftime(prefix, sizeof prefix, "%Y-%m-%d", &tm);
        std::string iso = ulvtest::readFile(out + "/date.txt");
        // Only the year is compared, because the mail was dated some moments before now was taken
        // and the seconds may differ.
        EXPECT_EQ(iso.substr(0, 4), std::string(prefix).substr(0, 4)) << iso << " from " << date;
        // tm_gmtoff counts seconds east of UTC. For -12600 this gives -210 minutes; the sign is
        // written apart, and abs keeps the remainder positive, so 210 / 60 and 210 % 60 give
        // "-03:30".
        int off = static_cast<int>(tm.tm_gmtoff / 60);
        char zone[32];
        std::snprintf(zone, sizeof zone, "%c%02d:%02d", off < 0 ? '-' : '+', std::abs(off) / 60, std::abs(off) % 60);
        // The last six characters of the ISO text are the offset, such as "+01:00".
        EXPECT_EQ(iso.substr(iso.size() - 6), zone) << iso;
        zone_ = zone;
    }
    Lib lib_;
    int n_ = 0;
    int o_ = 0;
    std::string zone_;
};

TEST_F(MimeOracle, GatewayMailWithNonAsciiNamesAndBinaryAttachments) {
    std::mt19937 rng(42);
    Mail mail;
    mail.subject = u"Rechnung März – Grüße aus Köln";
    mail.receivers = {"0123@fax.example", "0456@fax.example"};
    mail.text = "Guten Tag,\r\nanbei die Unterlagen. Grüße\r\n";
    mail.jobName = u"bx4F2A.bxd";
    // The job goes out as quoted-printable, so it holds what that encoding must treat with care:
    // blanks and a tab before line ends, equals signs, bytes above 127 from the byte order mark
    // and the umlauts, and a run of 150 letters longer than an encoded line may be.
    mail.job = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<job>  \r\n\t<recipient number=\"0123\" "
               "name=\"Müller &amp; Söhne\"/>\t\r\n<note>a=b; " +
               std::string(150, 'x') + "</note>\r\n</job>\r\n";
    // The sizes are edge cases of base64: 57 bytes fill one line of 76 characters, so 570 bytes
    // end exactly on a line; one byte needs two padding signs; an empty file must still come out
    // as a part. The braces evaluate from left to right, so the random bytes are fixed by the
    // seed.
    mail.attachments = {{u"Übersicht 2027.pdf", binary(rng, 300000)},
                        {u"plain-name.tif", binary(rng, 57 * 10)},
                        {u"数据表.xlsx", binary(rng, 1)},
                        {u"empty.dat", ""}};
    check(mail);
}

TEST_F(MimeOracle, LongSubjectsAndManyRecipients) {
    std::mt19937 rng(7);
    Mail mail;
    // Each emoji is a surrogate pair in UTF-16 and four bytes in UTF-8. An encoded word that ended
    // between the halves would not decode.
    mail.subject = u"Ein sehr langer Betreff, mit Kommas, Umlauten (äöüß) und Emoji 😀😀😀 — der gefaltet werden muss, "
                   u"weil er weit über die Zeilenlänge hinausgeht";
    // Twelve addresses of 22 characters and a semicolon each make a To text of 276 characters, far
    // more than one header line should hold.
    for (int i = 0; i < 12; ++i) mail.receivers.push_back("+49221" + std::to_string(1000 + i) + "@fax.example");
    mail.text = "";
    // The name stands in a quoted parameter, where a bare quotation mark would end it early.
    mail.jobName = u"job \"quoted\".bxd";
    mail.job = "<job/>";
    // 120 times é is 240 bytes of UTF-8, with "a" and ".bin" 245, more than one encoded word of at
    // most 75 characters can take.
    mail.attachments = {{u"a" + std::u16string(120, u'é') + u".bin", binary(rng, 1000)}};
    check(mail);
}

// Subjects and file names that need several encoded words.
TEST_F(MimeOracle, SubjectsAndFileNamesInManyScripts) {
    std::mt19937 rng(3);
    // Greek letters take two bytes in UTF-8 and the Chinese ones three, so the places where a word
    // may be split without cutting a letter differ from case to case. The last pair is short, for
    // the case of a single word.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"Grüße aus Köln: Rechnung für März, Übersicht der Änderungen und Bestätigung",
         u"Übersicht März 2027 – Änderungen für Müller & Söhne.pdf"},
        {u"Τιμολόγιο Μαρτίου – χαιρετίσματα από την Αθήνα και τη Θεσσαλονίκη",
         u"Επισυναπτόμενο έγγραφο τιμολογίου Μαρτίου.pdf"},
        {u"三月份发票：来自北京和上海的问候，请查收附件中的文件和数据表，谢谢您的合作与支持",
         u"二零二七年三月份发票与数据表（北京和上海办事处）.xlsx"},
        {u"ein ä", u"ü.txt"},
    };
    for (const auto& [subject, name] : cases) {
        SCOPED_TRACE(mimetest::u8(subject));
        Mail mail;
        mail.subject = subject;
        mail.receivers = {"0123@fax.example"};
        mail.text = "x";
        mail.jobName = u"j.bxd";
        mail.job = "<job/>";
        mail.attachments = {{name, binary(rng, 100)}};
        check(mail);
    }
}

TEST_F(MimeOracle, AsciiSubjectLongerThanALine) {
    // A zone with a half-hour offset west of UTC, where the zone file exists.
    if (access("/usr/share/zoneinfo/America/St_Johns", R_OK) == 0) lib_.sandbox().setEnv("TZ", "America/St_Johns");
    Mail mail;
    // The 112 characters are all ASCII, so the line is too long without any letter that calls for
    // an encoded word.
    mail.subject = u"Invoice 2027-0815, customer 4711, contract 0815-4711-0815, reference ABCDEFGH, please see the "
                   u"attached documents";
    mail.receivers = {"0123@fax.example"};
    mail.text = "x";
    mail.jobName = u"j.bxd";
    // This constructor takes the first 50 characters of the literal and does not repeat it. 50 is
    // its whole length, 30 + 11 + 9 for the three lines, and must change with the text.
    mail.job = std::string("line with trailing blanks   \r\n.dot line\r\n=equals\r\n", 50);
    check(mail);
    if (getenv("TZ")) {
        // St. John's is three and a half hours behind UTC in winter and two and a half in summer,
        // so the right answer depends on the day of the run.
        EXPECT_TRUE(zone_ == "-03:30" || zone_ == "-02:30") << zone_;
    }
}

// Files uuencoded in the classic style (a space for 0, as uuencode and
// Python's binascii write them), each in an x-uuencode part between its
// "begin" and "end" lines, and the same files inside a one-part text body:
// every file comes out byte for byte, as Python's email reads the parts.
std::string classicuu(const std::string& name, const std::string& data) {
    std::string s = "begin 644 " + name + "\r\n";
    // Six bits become one character from the blank (0) to the underscore (63). The mask lets
    // callers pass a value with higher bits still set, as b[2] below.
    auto put = [&s](unsigned v) { s += static_cast<char>(' ' + (v & 63)); };
    // A full line carries 45 bytes in 15 groups, that is 60 characters after the length character
    // "M" (32 + 45 = 77).
    for (std::size_t at = 0; at < data.size(); at += 45) {
        const std::size_t n = std::min<std::size_t>(45, data.size() - at);
        s += static_cast<char>(' ' + n);
        for (std::size_t g = 0; g < n; g += 3) {
            // Bytes missing from the last group stay zero and the group is still written with four
            // characters. The length character tells the reader how many bytes count: 13 bytes
            // give "-" and five groups, with two bytes of filling.
            unsigned char b[3] = {};
            for (std::size_t k = 0; k < 3 && g + k < n; ++k) b[k] = static_cast<unsigned char>(data[at + g + k]);
            // Three bytes are cut into four times six bits. "abc" is 61 62 63 in hex, which gives
            // 24, 22, 9 and 35 and so the characters "86)C".
            put(b[0] >> 2);
            put((b[0] & 3) << 4 | b[1] >> 4);
            put((b[1] & 15) << 2 | b[2] >> 6);
            put(b[2]);
        }
        s += "\r\n";
    }
    // The line with a single blank is a data line of length 0, which marks the end of the data
    // before "end".
    return s + " \r\nend\r\n";
}

TEST_F(MimeOracle, ClassicUuencodedFilesComeOutWhole) {
    if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
    std::mt19937 rng(67);
    // Last lines of 13, 11 and 45 bytes; a PNG ends with its IEND chunk.
    std::string png = "\x89PNG\r\n\x1a\n" + binary(rng, 1433) + std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    // The 200 zero bytes turn into whole lines of blanks, which a reader that trims line ends
    // would lose. 461 bytes leave 11 for the last line, and 900 bytes fill 20 lines exactly.
    const std::vector<Attachment> files = {
        {u"picture.png", png}, {u"zeros.bin", std::string(200, '\0') + binary(rng, 261)}, {u"block.bin", binary(rng, 900)}};
    std::string mail = "From: a@example.com\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: multipart/mixed; boundary=\"b67\"\r\n\r\n";
    std::string text = "Three files:\r\n";
    for (const Attachment& f : files) {
        const std::string name = mimetest::u8(f.name);
        mail += "--b67\r\nContent-Type: application/octet-stream; name=\"" + name +
                "\"\r\nContent-Disposition: attachment; filename=\"" + name +
                "\"\r\nContent-Transfer-Encoding: x-uuencode\r\n\r\n" + classicuu(name, f.data);
        text += classicuu(name, f.data);
    }
    mail += "--b67--\r\n";
    const std::string file = lib_.path("classic.eml");
    ASSERT_TRUE(ulvtest::writeFile(file, mail));
    std::string out;
    // Python reads only the multipart form, the one written to the file. The text form below is
    // judged by the library's result alone.
    ASSERT_NO_FATAL_FAILURE(out = oracle(file));

    for (const std::string& body : {mail, "Subject: files\r\n\r\n" + text}) {
        SCOPED_TRACE(body == mail ? "x-uuencode parts" : "one text body");
        CMimeMessage* m = nullptr;
        ASSERT_EQ(CreateMimeMessage(&m, lib_.ctx()), w32::S_OK);
        StreamRef in = lib_.file(body);
        ASSERT_EQ(m->Load(in.get()), w32::S_OK);
        CMimeEntityCollection parts;
        m->GetChildren(parts);
        // In the text form the words before the first "begin" become a part of their own, so four
        // parts are expected there and file i is part i + 1.
        const unsigned first = body == mail ? 0 : 1;  // the text part comes first
        ASSERT_EQ(parts.GetCount(), first + files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            CMimeEntity* part = parts.GetItem(static_cast<unsigned>(first + i));
            // This check is fatal because building a std::u16string from a null pointer is
            // undefined.
            ASSERT_NE(part->GetFileName(), nullptr);
            EXPECT_EQ(std::u16string(part->GetFileName()), files[i].name);
            EXPECT_TRUE(mimetest::body(part) == files[i].data) << mimetest::u8(files[i].name);
            if (body == mail)
                EXPECT_TRUE(ulvtest::readFile(out + "/part_" + std::to_string(i) + ".bin") == files[i].data)
                    << "Python: " << mimetest::u8(files[i].name);
        }
        ReleaseMimeMessage(m);
    }
}

}  // namespace
