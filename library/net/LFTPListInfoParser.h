#pragma once

#include <cstdint>

// One line of an FTP directory listing read into a file record. Servers
// write these lines freely, so three readings are tried in turn: a strict
// Unix long form, a tolerant Unix form (merged or missing columns, other
// date orders, many languages' month names) and the DOS form. Nothing is
// kept between lines.
class LFTPListInfoParser {
public:
    struct FTPNativeFileInfo {
        struct LastModified {
            int32_t year;
            int32_t month;  // 1 to 12
            int32_t day;    // 1 to 31
            int32_t hour;   // 0 to 23
            int32_t minute; // 0 to 59
            bool hasDate;
            bool hasTime;
        };

        char name[260];
        char owner[260];
        char group[260];
        char permissions[260];
        int64_t size;
        bool isDirectory;
        bool isLink;
        char linkTarget[260];
        LastModified lastModified;
    };

    struct MonthKey {
        const char* key;
        int month;
    };
    // Keys compared byte for byte with a token lower-cased byte by byte;
    // the entries beyond ASCII are in ISO 8859-1, Windows-1251, Shift-JIS,
    // EUC-TW and EUC-KR. Ended by an entry without key.
    static const MonthKey mMonths[];

    // Clears the record and tries the three readings in order; false,
    // with the record cleared, when none accepts the line.
    static bool GetFileInfo(const char* line, FTPNativeFileInfo& info);

    static bool ParseAsUnixStrict(const char* line, FTPNativeFileInfo& info);
    static bool ParseAsUnix(const char* line, uint64_t length, FTPNativeFileInfo& info);
    static bool ParseAsDos(const char* line, uint64_t length, FTPNativeFileInfo& info);

    // 1 to 12, or 0 when the lower-case text is no key.
    static int GetMonth(const char* text);
    // The decimal number at the start of the first length bytes (at most
    // 259 of them).
    static int strntoi(const char* text, uint64_t length);
    static int64_t strntoi64(const char* text, uint64_t length);
    // Skips bytes 0x01 to 0x20 from position on and returns the next token
    // (ended by a blank, tab, CR or LF; with toEnd the rest of the line),
    // moving position behind it. Null when position is at or beyond the
    // length; at the end of the text an empty token.
    static const char* GetNextToken(const char* line, uint64_t length, uint64_t& tokenLength, uint64_t& position,
                                    bool toEnd);
    // Digits, or digits and a point followed by a unit K, M, G or T.
    static bool ParseSize(const char* token, uint64_t length, unsigned long long& size);
    static bool ParseShortDate(const char* token, uint64_t length, FTPNativeFileInfo::LastModified& date);
    static bool ParseTime(const char* token, uint64_t length, FTPNativeFileInfo::LastModified& date);
};
