// Saving and parsing a 10 MB mail (a text part, an XML part, three binary
// attachments) with this library and with GMime 3, in the same run. Each
// save builds the mail from the source files and writes it to a file; each
// parse reads the file and decodes every body (this library into its body
// files, GMime into a null stream).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "mime/mime.h"
#include "w32/file.h"
#include "w32/text.h"

// After the platform headers: glib defines TRUE and FALSE as macros.
#include <gmime/gmime.h>

using namespace mime;

namespace {

// Times the saving and parsing of equivalent mails by two libraries. One shared Fixture writes the
// source files to a temporary directory and holds the paths of both mail files. The save functions
// build the whole mail from those sources on every iteration, and the parse functions read back
// the file that their own library wrote. Each parse benchmark therefore runs one save before its
// timed loop, so it also works when run alone. GMime is initialised by a global object before any
// benchmark starts.
struct Fixture {
    std::string dir;
    std::string text, xml;
    std::vector<std::string> attachments;
    std::string ulvMail, gmimeMail;

    Fixture() {
        char tmpl[] = "/tmp/mimebench.XXXXXX";
        // mkdtemp replaces the X characters in place, so the template must be a writable array.
        // The directory has to exist before the first call of file(), which builds its paths from
        // dir.
        dir = mkdtemp(tmpl);
        // The fixed seed gives the same attachment bytes in every run, which keeps results
        // comparable.
        std::mt19937 rng(1);
        text = file("body.txt", [&] {
            // The loop adds whole lines until the limit is reached, so the text ends slightly
            // above 100000 bytes and never within a line.
            std::string s;
            while (s.size() < 100000) s += "Guten Tag, dies ist die Nachricht mit Umlauten äöü. \r\n";
            return s;
        }());
        xml = file("job.bxd", [&] {
            std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<job>\r\n";
            while (s.size() < 200000) s += "  <recipient number=\"0123456\" name=\"Müller &amp; Söhne\"/>\r\n";
            return s + "</job>\r\n";
        }());
        for (int i = 0; i < 3; ++i) {
            // Three attachments of 2,400,000 bytes are 7.2 MB raw. Base64 turns every 3 bytes into
            // 4, giving 9.6 MB before line breaks, so they make up nearly all of the mail.
            std::string data(2400000, '\0');
            for (char& c : data) c = static_cast<char>(rng() & 0xFF);
            attachments.push_back(file("attachment" + std::to_string(i) + ".bin", data));
        }
        // Only the paths are set here; the files appear with the first save of each library.
        ulvMail = dir + "/ulv.eml";
        gmimeMail = dir + "/gmime.eml";
    }
    ~Fixture() {
        // rmdir removes only an empty directory, so a file newly added to the fixture must be
        // listed here as well. A mail that was never saved just makes its unlink fail, without
        // effect on the rest.
        for (const char* f : {"body.txt", "job.bxd", "attachment0.bin", "attachment1.bin", "attachment2.bin",
                              "ulv.eml", "gmime.eml"})
            unlink((dir + "/" + f).c_str());
        rmdir(dir.c_str());
    }
    // Returns the path, not the data: the fixture's text, xml and attachments members are file
    // names that the save functions open again.
    std::string file(const std::string& name, const std::string& data) {
        std::string p = dir + "/" + name;
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
        return p;
    }
};

Fixture& fixture() {
    // Built on the first call and destroyed at normal exit, which removes the temporary files. An
    // abort in a save or parse skips that and leaves the directory behind.
    static Fixture f;
    return f;
}

// Copies a file into a part's body the way the SMTP gateway does.
void copyInto(CMimeEntity* part, const std::string& path) {
    IStream* body = nullptr;
    part->GetBodyStream(&body);
    CStreamOnFile src;
    std::u16string wp = w32::text::utf8ToUtf16(path);
    src.Open(wp.c_str(), w32::GENERIC_READ, w32::FILE_SHARE_READ, w32::OPEN_EXISTING, 0);
    src.CopyTo(body, kCopyWholeFile, nullptr, nullptr);
    // Gives back the stream reference that GetBodyStream handed out.
    body->Release();
}

void saveUlv(const Fixture& f) {
    CUtils* lib = nullptr;
    MimeLibCreateA(f.dir.c_str(), &lib);
    CMimeMessage* m = nullptr;
    CreateMimeMessage(&m, lib);
    m->SetHeader("Content-Type", "multipart/alternative");
    CMimeEntity* text = m->AddChild("text/plain; charset=\"utf-8\"");
    text->SetHeader("Content-Transfer-Encoding", "base64");
    copyInto(text, f.text);
    m->AddHeader("x-receiver", "0123@fax.example");
    m->SetHeader("To", "0123@fax.example;");
    m->SetHeaderW("x-sender", u"sender@example.com");
    m->SetMimeVersion(1);
    m->SetHeaderW("From", u"sender@example.com");
    m->SetHeaderW("Subject", u"Grüße");
    CMimeEntity* job = m->AddAttachment("application/octet-stream", u"job.bxd", 0);
    // The transfer encodings match those in saveGmime: quoted-printable for the XML, base64 for
    // the text and the attachments. Change them on both sides or the two timings no longer compare
    // like work.
    job->SetHeader("Content-Transfer-Encoding", "quoted-printable");
    copyInto(job, f.xml);
    for (std::size_t i = 0; i < f.attachments.size(); ++i) {
        std::u16string name = u"Anhang " + w32::text::utf8ToUtf16(std::to_string(i)) + u".bin";
        CMimeEntity* a = m->AddAttachment("application/octet-stream", name.c_str(), 0);
        a->SetHeader("Content-Transfer-Encoding", "base64");
        copyInto(a, f.attachments[i]);
    }
    CStreamOnFile out;
    std::u16string wp = w32::text::utf8ToUtf16(f.ulvMail);
    out.Open(wp.c_str(), w32::GENERIC_WRITE, w32::FILE_SHARE_READ, w32::CREATE_ALWAYS, 0);
    // A failed save ends the run, so that a quick failure can't pass for a fast result.
    if (m->Save(&out, 0) != w32::S_OK) std::abort();
    out.Close();
    // The message was created on lib, so it is released before the library object.
    ReleaseMimeMessage(m);
    MimeLibRelease(lib);
}

// Needs the file written by saveUlv; without it the load can't succeed and the run aborts.
void parseUlv(const Fixture& f) {
    CUtils* lib = nullptr;
    MimeLibCreateA(f.dir.c_str(), &lib);
    CMimeMessage* m = nullptr;
    CreateMimeMessage(&m, lib);
    CStreamOnFile in;
    std::u16string wp = w32::text::utf8ToUtf16(f.ulvMail);
    in.Open(wp.c_str(), w32::GENERIC_READ, w32::FILE_SHARE_READ, w32::OPEN_EXISTING, 0);
    if (m->Load(&in) != w32::S_OK) std::abort();
    ReleaseMimeMessage(m);
    MimeLibRelease(lib);
}

GMimePart* gmimePart(const char* type, const char* subtype, const std::string& path, GMimeContentEncoding enc) {
    GMimePart* part = g_mime_part_new_with_type(type, subtype);
    GMimeStream* fs = g_mime_stream_fs_open(path.c_str(), O_RDONLY, 0, nullptr);
    // The DEFAULT encoding says that the source file's bytes are not encoded. The encoding given
    // by enc is set on the part and is applied when the message is written.
    GMimeDataWrapper* dw = g_mime_data_wrapper_new_with_stream(fs, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(part, dw);
    g_mime_part_set_content_encoding(part, enc);
    // The part and the wrapper hold references of their own, so the local ones are dropped here.
    // The returned part carries one reference that the caller must release.
    g_object_unref(dw);
    g_object_unref(fs);
    return part;
}

void saveGmime(const Fixture& f) {
    GMimeMessage* m = g_mime_message_new(TRUE);
    g_mime_object_append_header(GMIME_OBJECT(m), "x-receiver", "0123@fax.example", nullptr);
    g_mime_message_add_mailbox(m, GMIME_ADDRESS_TYPE_TO, nullptr, "0123@fax.example");
    g_mime_object_append_header(GMIME_OBJECT(m), "x-sender", "sender@example.com", nullptr);
    g_mime_message_add_mailbox(m, GMIME_ADDRESS_TYPE_FROM, nullptr, "sender@example.com");
    g_mime_message_set_subject(m, "Grüße", "utf-8");
    // The nesting is built by hand: mixed holds the alternative part with the text, then the job,
    // then the attachments.
    GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
    GMimeMultipart* alt = g_mime_multipart_new_with_subtype("alternative");
    GMimePart* text = gmimePart("text", "plain", f.text, GMIME_CONTENT_ENCODING_BASE64);
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(text), "charset", "utf-8");
    g_mime_multipart_add(alt, GMIME_OBJECT(text));
    g_mime_multipart_add(mixed, GMIME_OBJECT(alt));
    GMimePart* job = gmimePart("application", "octet-stream", f.xml, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    g_mime_part_set_filename(job, "job.bxd");
    g_mime_multipart_add(mixed, GMIME_OBJECT(job));
    // Adding a part to a multipart takes a further reference, so the attachments are remembered
    // here and released after writing.
    std::vector<GMimePart*> parts;
    for (std::size_t i = 0; i < f.attachments.size(); ++i) {
        GMimePart* a = gmimePart("application", "octet-stream", f.attachments[i], GMIME_CONTENT_ENCODING_BASE64);
        g_mime_part_set_filename(a, ("Anhang " + std::to_string(i) + ".bin").c_str());
        g_mime_multipart_add(mixed, GMIME_OBJECT(a));
        parts.push_back(a);
    }
    g_mime_message_set_mime_part(m, GMIME_OBJECT(mixed));
    // Cloning null copies the default options, so the CRLF line ends apply to this write only.
    GMimeFormatOptions* opts = g_mime_format_options_clone(nullptr);
    g_mime_format_options_set_newline_format(opts, GMIME_NEWLINE_FORMAT_DOS);
    GMimeStream* out = g_mime_stream_fs_open(f.gmimeMail.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600, nullptr);
    // Source files are read and encoded during this call; until now the parts only refer to open
    // streams.
    if (g_mime_object_write_to_stream(GMIME_OBJECT(m), opts, out) < 0) std::abort();
    g_mime_stream_flush(out);
    g_object_unref(out);
    g_mime_format_options_free(opts);
    for (GMimePart* a : parts) g_object_unref(a);
    g_object_unref(job);
    g_object_unref(text);
    g_object_unref(alt);
    g_object_unref(mixed);
    g_object_unref(m);
}

void decodeLeaf(GMimeObject*, GMimeObject* part, gpointer) {
    // The walk also visits the multipart containers, which have no content of their own to decode.
    if (!GMIME_IS_PART(part)) return;
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
    if (!content) return;
    GMimeStream* null = g_mime_stream_null_new();
    // Writing the wrapper out is what decodes the body; the null stream discards the bytes. The
    // content is borrowed from the part and is not released here.
    g_mime_data_wrapper_write_to_stream(content, null);
    g_object_unref(null);
}

void parseGmime(const Fixture& f) {
    GMimeStream* in = g_mime_stream_fs_open(f.gmimeMail.c_str(), O_RDONLY, 0, nullptr);
    GMimeParser* p = g_mime_parser_new_with_stream(in);
    GMimeMessage* m = g_mime_parser_construct_message(p, nullptr);
    if (!m) std::abort();
    // Parsing alone leaves the bodies encoded, so without this walk the timing would lack the
    // decoding that the other library does while loading.
    g_mime_message_foreach(m, decodeLeaf, nullptr);
    g_object_unref(m);
    g_object_unref(p);
    g_object_unref(in);
}

void BM_Save_ThisLibrary(benchmark::State& state) {
    // Fetched before the loop, so that creating the source files is not timed.
    Fixture& f = fixture();
    for (auto _ : state) saveUlv(f);
}
void BM_Save_GMime(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) saveGmime(f);
}
void BM_Parse_ThisLibrary(benchmark::State& state) {
    Fixture& f = fixture();
    // Writes the input once, outside the timed loop.
    saveUlv(f);
    for (auto _ : state) parseUlv(f);
}
void BM_Parse_GMime(benchmark::State& state) {
    Fixture& f = fixture();
    saveGmime(f);
    for (auto _ : state) parseGmime(f);
}

struct GMimeInit {
    // Runs during static initialisation, before main starts the benchmarks, as GMime must be
    // initialised before its other functions are used.
    GMimeInit() { g_mime_init(); }
} gmimeInit;

}  // namespace

// Each benchmark repeats for at least three seconds, which evens out single slow file operations.
BENCHMARK(BM_Save_ThisLibrary)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Save_GMime)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Parse_ThisLibrary)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Parse_GMime)->Unit(benchmark::kMillisecond)->MinTime(3);
