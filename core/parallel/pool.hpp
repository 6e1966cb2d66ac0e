// The process's one pool of worker threads, and the loops that run on it.
//
// for_chunks(count, chunk, body) cuts the indices 0..count-1 into chunks of
// `chunk` and calls body(begin, end) once for each.  The calling thread and
// up to threads() - 1 of the pool's workers take the chunks in turn, the
// next free chunk whenever they are done with one, so that a core another
// process holds delays the loop by at most the chunk in hand there; the
// call returns once every chunk is done, without waiting for a worker that
// never got one.  The caller works alone for the first 50 microseconds
// (after the chunk then in hand): a shorter loop wakes no worker.  A loop
// whose chunks are known to be long (a simulation's replications) asks
// for Start::AtOnce: its workers are woken before the caller takes its
// first chunk, not after it.  Workers wait for work blocked, never spinning, and are
// started when a loop first needs them: the process has at most as many as
// its widest loop asked for, whoever called (the batch steps, the
// dialogue's items, replication, linking, the readers, the R package from
// any of R's threads, several runs at once).
//
// A loop called from inside a chunk runs on its thread alone, so nested
// loops never multiply the threads.  Each chunk must write only its own
// entries: what a chunk computes never depends on which thread ran it, nor
// on how many did, so results are the same bits on any number of threads.
// What a body throws is thrown by for_chunks once every chunk has ended:
// the fault of the lowest chunk that throws, as a run in order would meet
// it (chunks after a fault are skipped, those before it still run).
#pragma once

#include <cstddef>

#include "parallel/threads.hpp"

namespace torvex::parallel {

// The most threads a loop uses, the caller among them, and why: as
// choose_threads() says once for the process, or as set_threads asked.
ThreadChoice thread_choice();
int threads();

// `threads` > 0: later loops use at most that many (--threads, the R
// package's argument), `option` (a literal) saying what asked for them;
// 0: back to what the process may use.
void set_threads(int threads, const char* option = "--threads");

// True on a thread while it runs a chunk.
bool inside_loop();

// The pool's workers started so far: never more than the widest loop
// asked for, less one (its caller).
int workers();

using ChunkBody = void (*)(void* context, std::size_t begin, std::size_t end);

// When a loop's caller wakes the workers: after its first 50 microseconds
// (Alone), or at once (AtOnce: long chunks).
enum class Start { Alone, AtOnce };

// `most` > 0 bounds this loop's threads below threads(); 1 runs it on the
// calling thread.
void for_chunks(std::size_t count, std::size_t chunk, ChunkBody body, void* context,
                int most = 0, Start start = Start::Alone);

template <class Body>
void for_chunks(std::size_t count, std::size_t chunk, Body&& body, int most = 0,
                Start start = Start::Alone) {
    for_chunks(
        count, chunk,
        [](void* context, std::size_t begin, std::size_t end) {
            (*static_cast<Body*>(context))(begin, end);
        },
        static_cast<void*>(&body), most, start);
}

// body(i) for every i in 0..count-1, in chunks of `chunk`.
template <class Body>
void for_each(std::size_t count, std::size_t chunk, Body&& body, int most = 0,
              Start start = Start::Alone) {
    for_chunks(
        count, chunk,
        [&body](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) body(i);
        },
        most, start);
}

// body(i) for every i in first..last-1, in chunks of `chunk` from `first`.
template <class Body>
void for_range(std::size_t first, std::size_t last, std::size_t chunk, Body&& body,
               int most = 0) {
    for_chunks(
        last > first ? last - first : 0, chunk,
        [&body, first](std::size_t begin, std::size_t end) {
            for (std::size_t i = first + begin; i < first + end; ++i) body(i);
        },
        most);
}

}  // namespace torvex::parallel
