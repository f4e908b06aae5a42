#include "dos/error_code.h"

namespace qav {

std::string_view error_message(int code) {
    switch (code) {
        case 5:
            return "Illegal function call";
        case 6:
            return "Overflow";
        case 13:
            return "Type mismatch";
        case 24:
            return "Device timeout";
        case 25:
            return "Device fault";
        case 27:
            return "Out of paper";
        case 53:
            return "File not found";
        case 57:
            return "Device I/O error";
        case 62:
            return "Input past end of file";
        case 64:
            return "Bad file name";
        case 67:
            return "Too many files";
        case 68:
            return "Device unavailable";
        case 70:
            return "Permission denied";
        case 71:
            return "Disk not ready";
        case 72:
            return "Disk-media error";
        case 75:
            return "Path/File access error";
        default:
            return "Unprintable error";
    }
}

}  // namespace qav
