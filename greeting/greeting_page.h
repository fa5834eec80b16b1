// greeting_page: a greeting page's data as it sits in the HTML, for the
// native tools (make-greeting --web and --from-page): the data block
// (greeting_data.h) gzip-compressed and base64-encoded inside
//   <script type="application/octet-stream" id="wobix-data">TEXT</script>
// greeting/data_block.js does the same in JavaScript (the page, the maker).
//
// Call order: PageDataText finds the text in a page, DecodePageData turns it
// into entries; EncodePageData makes the text of entries and ReplacePageDataText
// (and ReplacePageTitle) put it into a page. The text EncodePageData writes is
// byte for byte what Python's gzip.compress(block, 9, mtime=0) and base64 give
// with the same zlib (the page make web built keeps its bytes). Failures give
// one sentence, the same the JavaScript reader gives. Needs zlib; no state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "greeting/greeting_data.h"  // DataEntry, the block's writer and reader

// The page's data element around the text.
extern const char kPageDataStart[];
extern const char kPageDataEnd[];

// The sentences the page's readers refuse with besides the block's own.
extern const char kPageDataBase64Sentence[];
extern const char kPageDataPackedSentence[];
std::string PageDataTooLargeSentence(size_t limit);

// The base64 text of the entries' block, gzip-compressed. False with a
// sentence when the block refuses them.
bool EncodePageData(const std::vector<DataEntry>& entries, std::string* text, std::string* error);
// The entries of a page's text. False with a sentence when it is not base64,
// its gzip stream is cut short or damaged, it unpacks to more than limit bytes
// (it stops there), or the block refuses it (DecodeDataBlock).
bool DecodePageData(std::string_view text, size_t limit, std::vector<DataEntry>* entries, std::string* error);

// The text inside the page's data element, without surrounding whitespace;
// false when the page has no data element.
bool PageDataText(std::string_view html, std::string* text);
// The page with the data element's text replaced; false (html untouched) when
// the page has no data element.
bool ReplacePageDataText(std::string* html, std::string_view text);
// The page with the text of its <title> element replaced by the title (HTML
// special characters escaped); false (html untouched) when it has none.
bool ReplacePageTitle(std::string* html, std::string_view title);
