// words: the occasions' texts in every language (inside the occasions
// library only). Each has its title with and without the name ("{name}"
// marks where the name goes) and its ten lines: the first line is the
// title between two marks followed by firstTail, the other nine lines name
// nobody.
#pragma once

struct OccasionText {
    const char* title;
    const char* titleNamed;
    const char* firstTail;
    const char* rest[9];
};
// occasion and language in range.
const OccasionText& TextOf(int occasion, int language);
// The mark around the title in the first line: a star, or a heart for love.
const char* TitleMark(int occasion);
