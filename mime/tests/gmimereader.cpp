/*
 * Parses a mail file with GMime and returns its subject and part file names as plain strings.
 * Stream, parser, message and iterator build on one another and are released before the return, so
 * the strings are copied into the result first.
 */
#include "gmimereader.h"

#include <gmime/gmime.h>

std::vector<std::string> gmimeRead(const std::string& file) {
    // The static initialiser runs once, so only the first call starts GMime.
    static const bool ready = [] {
        g_mime_init();
        return true;
    }();
    (void)ready;
    std::vector<std::string> out;
    GError* error = nullptr;
    GMimeStream* stream = g_mime_stream_file_open(file.c_str(), "rb", &error);
    if (!stream) {
        if (error) g_error_free(error);
        return out;
    }
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    if (message) {
        const char* subject = g_mime_message_get_subject(message);
        // A missing subject still takes its place, so an empty result can only mean an unread
        // mail.
        out.push_back(subject ? subject : "");
        GMimePartIter* it = g_mime_part_iter_new(GMIME_OBJECT(message));
        do {
            GMimeObject* part = g_mime_part_iter_get_current(it);
            if (part && GMIME_IS_PART(part)) {
                const char* name = g_mime_part_get_filename(GMIME_PART(part));
                if (name) out.push_back(name);
            }
        } while (g_mime_part_iter_next(it));
        g_mime_part_iter_free(it);
        g_object_unref(message);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    return out;
}

