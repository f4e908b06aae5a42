#pragma once

// The printed report of the terminal measurements, and the raw bytes behind it.

#include <string>
#include <vector>

#include "bench/terminal_measures.h"

namespace qav::bench {

void print_transitions(const Transitions& t);
void print_latency(const std::vector<LatencyRow>& rows);
void print_startup(const std::vector<Startup>& rows, const Transitions& t,
                   const std::vector<IdleProbe>& idle, double idle_seconds);

// The bytes of each transition and of each latency key, for reading with `cat -v`.
void dump_bytes(const Transitions& t, const std::vector<LatencyRow>& latency,
                const std::string& directory);

}  // namespace qav::bench
