// TEMPORARY: placeholders so that the program links while the record
// facility is being written.  Remove this file when it lands.
#include "recio/recio.hpp"

namespace torvex::recio {

void write(int, std::string_view, std::initializer_list<Out>) {}
ReadStatus read(int, std::string_view, std::initializer_list<In>) { return {}; }
void read_list(int, std::initializer_list<In>) {}
std::string file_name(int unit, const Text64& name) {
    std::string_view n = name.trimmed();
    return n.empty() ? "fort" + std::to_string(unit) : std::string(n);
}
OpenStatus open_old(int, const Text64&) { return {}; }
void open_unknown(int, const Text64&) {}
void close(int) {}
void close_all() {}
void note(std::string_view) {}

}  // namespace torvex::recio
