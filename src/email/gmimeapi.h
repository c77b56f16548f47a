/*
 * Turns one list of function names into a table of typed pointers and sends ordinary GMime calls
 * through it. LUMORA_GMIME_FUNCTIONS is expanded here to declare the members of GMimeFunctions and
 * in the loader to look them up. The defines at the end rewrite a call such as g_mime_init() into
 * one through GMimeApi(), which takes the table from LoadGMime(). List and defines are kept by
 * hand, so a newly used function needs an entry in both: without the define its call refers
 * straight to the library's symbol, without the list entry the rewritten call names no member.
 */
#pragma once
// GMime, loaded when the first mail is read or written rather than linked: with the libraries
// it brings (GPGME, Assuan, libidn2) it cost every start its loading, for mail that is read
// and written only after the window is up. Internal to src/email: a source includes this
// instead of GMime's header and calls GMime's functions by their names, which the defines
// below route through the loaded table. Only after MailKitInit() returned true.
#include <gmime/gmime.h>

#include <memory>

// Every GMime function the mail reader and writer call, the type functions behind GMime's
// type-check and cast macros among them.
#define LUMORA_GMIME_FUNCTIONS(X) \
    X(g_mime_charset_iconv_name) \
    X(g_mime_content_type_get_media_subtype) \
    X(g_mime_content_type_get_parameter) \
    X(g_mime_content_type_is_type) \
    X(g_mime_data_wrapper_get_encoding) \
    X(g_mime_data_wrapper_get_stream) \
    X(g_mime_data_wrapper_new_with_stream) \
    X(g_mime_data_wrapper_write_to_stream) \
    X(g_mime_format_options_free) \
    X(g_mime_format_options_new) \
    X(g_mime_format_options_set_newline_format) \
    X(g_mime_header_get_raw_value) \
    X(g_mime_header_list_get_header) \
    X(g_mime_init) \
    X(g_mime_message_add_mailbox) \
    X(g_mime_message_get_date) \
    X(g_mime_message_get_from) \
    X(g_mime_message_get_mime_part) \
    X(g_mime_message_get_subject) \
    X(g_mime_message_get_to) \
    X(g_mime_message_new) \
    X(g_mime_message_part_get_message) \
    X(g_mime_message_part_get_type) \
    X(g_mime_message_set_date) \
    X(g_mime_message_set_message_id) \
    X(g_mime_message_set_mime_part) \
    X(g_mime_message_set_subject) \
    X(g_mime_multipart_add) \
    X(g_mime_multipart_get_count) \
    X(g_mime_multipart_get_part) \
    X(g_mime_multipart_get_prologue) \
    X(g_mime_multipart_get_type) \
    X(g_mime_multipart_new_with_subtype) \
    X(g_mime_object_get_content_disposition_parameter) \
    X(g_mime_object_get_content_id) \
    X(g_mime_object_get_content_type) \
    X(g_mime_object_get_content_type_parameter) \
    X(g_mime_object_get_header) \
    X(g_mime_object_get_header_list) \
    X(g_mime_object_get_type) \
    X(g_mime_object_register_type) \
    X(g_mime_object_set_header) \
    X(g_mime_object_write_to_stream) \
    X(g_mime_parser_construct_message) \
    X(g_mime_parser_new_with_stream) \
    X(g_mime_part_get_best_content_encoding) \
    X(g_mime_part_get_content) \
    X(g_mime_part_get_filename) \
    X(g_mime_part_get_type) \
    X(g_mime_part_is_attachment) \
    X(g_mime_part_new_with_type) \
    X(g_mime_part_set_content) \
    X(g_mime_part_set_content_encoding) \
    X(g_mime_part_set_filename) \
    X(g_mime_shutdown) \
    X(g_mime_stream_file_open) \
    X(g_mime_stream_mem_get_byte_array) \
    X(g_mime_stream_mem_get_type) \
    X(g_mime_stream_mem_new) \
    X(g_mime_stream_mem_new_with_buffer) \
    X(g_mime_stream_reset) \
    X(g_mime_stream_write_to_stream) \
    X(g_mime_text_part_new_with_subtype) \
    X(g_mime_text_part_set_text) \
    X(g_mime_utils_decode_8bit) \
    X(g_mime_utils_generate_message_id) \
    X(g_mime_utils_header_decode_date) \
    X(internet_address_get_name) \
    X(internet_address_group_get_members) \
    X(internet_address_group_get_type) \
    X(internet_address_list_get_address) \
    X(internet_address_list_length) \
    X(internet_address_list_parse) \
    X(internet_address_mailbox_get_addr) \
    X(internet_address_mailbox_get_type)

// A member has the same name as the function it points to, so that the defines below can use one
// name for both. Since a table with a gap is not handed out, callers test the table once and not
// the single pointers.
struct GMimeFunctions
{
// The type comes from the prototype in gmime.h, so a call through the table is checked like a
// direct one: g_mime_init gives a void (*)() member. decltype does not evaluate its operand, so no
// reference to the library's symbol arises. The "::" picks the global function, not the member
// being declared under the same name.
#define LUMORA_GMIME_POINTER(f) decltype(&::f) f = nullptr;
    // This expansion has to stay above the defines at the end of the header; below them the names
    // would already be rewritten and could not declare members.
    LUMORA_GMIME_FUNCTIONS(LUMORA_GMIME_POINTER)
#undef LUMORA_GMIME_POINTER
};

// The functions, or null when the library or one of them is missing. Any thread, once.
const GMimeFunctions* LoadGMime();

// Runs for every redirected call, so LoadGMime() is asked each time and not only at the start. It
// dereferences the result without a test: where loading failed there is no table to refer to,
// which is why ReadMail() and ReadMailFile() return false before their first GMime call when
// MailKitInit() does.
inline const GMimeFunctions& GMimeApi()
{
    return *LoadGMime();
}

// Owns a reference to a GMime object; GObject's own unref releases it.
struct GObjectUnref
{
    // Taking void* lets this one deleter serve every GObject type, whatever T the pointer has.
    void operator()(void* p) const
    {
        // unique_ptr does not call its deleter for null; the test covers a direct call, as
        // g_object_unref() does not accept null.
        if (p)
            g_object_unref(p);
    }
};
// For references the caller owns, such as a new stream, parser or parsed address list. What a
// getter lends, such as a multipart's part or a part's content, stays a plain pointer; releasing
// it here would take away its owner's reference. Types that are no GObject, such as
// GMimeFormatOptions with its own free function, do not belong in it either.
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

#ifndef LUMORA_GMIME_LOADER
// A macro's name is not expanded again inside its own replacement, so the rewriting stops after
// one step and the inner name reaches the member. The macros take no parameters, so a function
// named without a call, for instance to pass it on, is redirected too. They must follow gmime.h,
// whose prototypes they would otherwise rewrite.
#define g_mime_charset_iconv_name (GMimeApi().g_mime_charset_iconv_name)
#define g_mime_content_type_get_media_subtype (GMimeApi().g_mime_content_type_get_media_subtype)
#define g_mime_content_type_get_parameter (GMimeApi().g_mime_content_type_get_parameter)
#define g_mime_content_type_is_type (GMimeApi().g_mime_content_type_is_type)
#define g_mime_data_wrapper_get_encoding (GMimeApi().g_mime_data_wrapper_get_encoding)
#define g_mime_data_wrapper_get_stream (GMimeApi().g_mime_data_wrapper_get_stream)
#define g_mime_data_wrapper_new_with_stream (GMimeApi().g_mime_data_wrapper_new_with_stream)
#define g_mime_data_wrapper_write_to_stream (GMimeApi().g_mime_data_wrapper_write_to_stream)
#define g_mime_format_options_free (GMimeApi().g_mime_format_options_free)
#define g_mime_format_options_new (GMimeApi().g_mime_format_options_new)
#define g_mime_format_options_set_newline_format (GMimeApi().g_mime_format_options_set_newline_format)
#define g_mime_header_get_raw_value (GMimeApi().g_mime_header_get_raw_value)
#define g_mime_header_list_get_header (GMimeApi().g_mime_header_list_get_header)
#define g_mime_init (GMimeApi().g_mime_init)
#define g_mime_message_add_mailbox (GMimeApi().g_mime_message_add_mailbox)
#define g_mime_message_get_date (GMimeApi().g_mime_message_get_date)
#define g_mime_message_get_from (GMimeApi().g_mime_message_get_from)
#define g_mime_message_get_mime_part (GMimeApi().g_mime_message_get_mime_part)
#define g_mime_message_get_subject (GMimeApi().g_mime_message_get_subject)
#define g_mime_message_get_to (GMimeApi().g_mime_message_get_to)
#define g_mime_message_new (GMimeApi().g_mime_message_new)
#define g_mime_message_part_get_message (GMimeApi().g_mime_message_part_get_message)
#define g_mime_message_part_get_type (GMimeApi().g_mime_message_part_get_type)
#define g_mime_message_set_date (GMimeApi().g_mime_message_set_date)
#define g_mime_message_set_message_id (GMimeApi().g_mime_message_set_message_id)
#define g_mime_message_set_mime_part (GMimeApi().g_mime_message_set_mime_part)
#define g_mime_message_set_subject (GMimeApi().g_mime_message_set_subject)
#define g_mime_multipart_add (GMimeApi().g_mime_multipart_add)
#define g_mime_multipart_get_count (GMimeApi().g_mime_multipart_get_count)
// The part still belongs to the multipart: the reader walks it only while the message that holds
// the tree is alive.
#define g_mime_multipart_get_part (GMimeApi().g_mime_multipart_get_part)
#define g_mime_multipart_get_prologue (GMimeApi().g_mime_multipart_get_prologue)
#define g_mime_multipart_get_type (GMimeApi().g_mime_multipart_get_type)
#define g_mime_multipart_new_with_subtype (GMimeApi().g_mime_multipart_new_with_subtype)
#define g_mime_object_get_content_disposition_parameter (GMimeApi().g_mime_object_get_content_disposition_parameter)
#define g_mime_object_get_content_id (GMimeApi().g_mime_object_get_content_id)
#define g_mime_object_get_content_type (GMimeApi().g_mime_object_get_content_type)
#define g_mime_object_get_content_type_parameter (GMimeApi().g_mime_object_get_content_type_parameter)
#define g_mime_object_get_header (GMimeApi().g_mime_object_get_header)
#define g_mime_object_get_header_list (GMimeApi().g_mime_object_get_header_list)
#define g_mime_object_get_type (GMimeApi().g_mime_object_get_type)
// MailKitInit() calls this right after g_mime_init() to have message/rfc822 and message/news built
// as ordinary parts. Reader::Walk() depends on it: GMime's own class for them fails the
// GMIME_IS_PART test, and forwarded messages would be passed over.
#define g_mime_object_register_type (GMimeApi().g_mime_object_register_type)
#define g_mime_object_set_header (GMimeApi().g_mime_object_set_header)
#define g_mime_object_write_to_stream (GMimeApi().g_mime_object_write_to_stream)
#define g_mime_parser_construct_message (GMimeApi().g_mime_parser_construct_message)
#define g_mime_parser_new_with_stream (GMimeApi().g_mime_parser_new_with_stream)
#define g_mime_part_get_best_content_encoding (GMimeApi().g_mime_part_get_best_content_encoding)
#define g_mime_part_get_content (GMimeApi().g_mime_part_get_content)
#define g_mime_part_get_filename (GMimeApi().g_mime_part_get_filename)
// The source never calls this for a check by name: GMIME_IS_PART() and GMIME_PART() expand to it,
// so it has to be in the table although it looks unused. The same goes for the other type
// functions behind such macros.
#define g_mime_part_get_type (GMimeApi().g_mime_part_get_type)
#define g_mime_part_is_attachment (GMimeApi().g_mime_part_is_attachment)
#define g_mime_part_new_with_type (GMimeApi().g_mime_part_new_with_type)
#define g_mime_part_set_content (GMimeApi().g_mime_part_set_content)
#define g_mime_part_set_content_encoding (GMimeApi().g_mime_part_set_content_encoding)
#define g_mime_part_set_filename (GMimeApi().g_mime_part_set_filename)
// MailReaderShutdown() gets here only while gInitDone is set, so a run in which MailKitInit()
// never succeeded does not load the library just to tear it down.
#define g_mime_shutdown (GMimeApi().g_mime_shutdown)
#define g_mime_stream_file_open (GMimeApi().g_mime_stream_file_open)
// The array belongs to the stream, so a view of its bytes, as DecodedContent() makes for base64,
// must not outlive the stream.
#define g_mime_stream_mem_get_byte_array (GMimeApi().g_mime_stream_mem_get_byte_array)
#define g_mime_stream_mem_get_type (GMimeApi().g_mime_stream_mem_get_type)
#define g_mime_stream_mem_new (GMimeApi().g_mime_stream_mem_new)
#define g_mime_stream_mem_new_with_buffer (GMimeApi().g_mime_stream_mem_new_with_buffer)
// Copying starts at the stream's current position; DecodedContent() rewinds first, so that an
// earlier read does not cut the content short.
#define g_mime_stream_reset (GMimeApi().g_mime_stream_reset)
#define g_mime_stream_write_to_stream (GMimeApi().g_mime_stream_write_to_stream)
#define g_mime_text_part_new_with_subtype (GMimeApi().g_mime_text_part_new_with_subtype)
#define g_mime_text_part_set_text (GMimeApi().g_mime_text_part_set_text)
#define g_mime_utils_decode_8bit (GMimeApi().g_mime_utils_decode_8bit)
#define g_mime_utils_generate_message_id (GMimeApi().g_mime_utils_generate_message_id)
// Gives a new GDateTime that the caller releases with g_date_time_unref(), unlike
// g_mime_message_get_date(), whose date stays the message's.
#define g_mime_utils_header_decode_date (GMimeApi().g_mime_utils_header_decode_date)
#define internet_address_get_name (GMimeApi().internet_address_get_name)
#define internet_address_group_get_members (GMimeApi().internet_address_group_get_members)
#define internet_address_group_get_type (GMimeApi().internet_address_group_get_type)
#define internet_address_list_get_address (GMimeApi().internet_address_list_get_address)
#define internet_address_list_length (GMimeApi().internet_address_list_length)
#define internet_address_list_parse (GMimeApi().internet_address_list_parse)
#define internet_address_mailbox_get_addr (GMimeApi().internet_address_mailbox_get_addr)
#define internet_address_mailbox_get_type (GMimeApi().internet_address_mailbox_get_type)
#endif
