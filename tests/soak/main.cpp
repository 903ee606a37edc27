// The soak: the whole plugin (five trackers and the governor, registered by DllMain) in a random,
// moving world for a long run, every pass checked by the oracle against what the trackers were shown.
//
//   tarrow_soak [--frames N] [--seed S] [--minutes M]
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "core/entry.h"
#include "core/shared_state.h"
#include "oracle.h"
#include "sim/sim.h"
#include "world.h"

using namespace soak;

namespace {

// ---- options ----

struct Options {
    // Upper bound on the run; parse refuses anything below 1, so the loop in main always completes
    // at least one frame.
    long frames = 1000000;
    uint64_t seed = 1;
    // Real time, not game time, and fractions work: 0.5 stops the run after about thirty seconds.
    // Whichever of this and frames is reached first ends the loop.
    double minutes = 30;
};

// Exit status 2 means the soak could not be run as asked, the same as die() gives; status 1 is
// kept for a run that found violations.
[[noreturn]] void usage() {
    fprintf(stderr, "usage: tarrow_soak [--frames N] [--seed S] [--minutes M]\n");
    exit(2);
}

Options parse(int argc, char** argv) {
    Options options;
    // getopt_long returns these values itself because each entry's flag pointer is null. Starting
    // at 1 keeps them clear of 0, and they stay far from '?', its answer to a bad option.
    enum { FramesOption = 1, SeedOption, MinutesOption };
    const option longOptions[] = {{"frames", required_argument, nullptr, FramesOption},
                                  {"seed", required_argument, nullptr, SeedOption},
                                  {"minutes", required_argument, nullptr, MinutesOption},
                                  {nullptr, 0, nullptr, 0}};
    for (int chosen; (chosen = getopt_long(argc, argv, "", longOptions, nullptr)) != -1;) {
        char* end = nullptr;
        if (chosen == FramesOption) {
            options.frames = strtol(optarg, &end, 10);
        } else if (chosen == SeedOption) {
            options.seed = strtoull(optarg, &end, 10);
        } else if (chosen == MinutesOption) {
            options.minutes = strtod(optarg, &end);
        } else {
            // An unknown option or a missing argument arrives here as '?'.
            usage();
        }
        // The conversions leave end at the first character they could not use, so both "abc"
        // (nothing converted) and "10x" (something left over) are refused.
        if (end == optarg || *end != '\0') usage();
    }
    // optind short of argc means a stray word was left after the options.
    if (optind != argc || options.frames < 1 || options.minutes <= 0) usage();
    return options;
}

// ---- memory ----

double residentMiB() {
    // The first two fields of statm are total and resident size, both counted in pages: with
    // 4096-byte pages, 2560 resident pages come out as 10 MiB.
    long pages = 0, resident = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm == nullptr || fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        die("cannot read /proc/self/statm");
    fclose(statm);
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool underSanitizer = true; // its shadow and quarantine say nothing about our memory
#else
constexpr bool underSanitizer = false;
#endif

} // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    // Line buffering lets each report line out as it is finished, even when stdout is a pipe or a
    // file.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    sim::reset();
    sim::setRecording(false);
    // The order matters: setUpWorld seeds the random sequence that loadSettings draws its ranges
    // from, and startOracle copies the second stamp that loadSettings has just put in the shared
    // state. All three precede DllMain, so the natives have their answers before a script runs.
    setUpWorld(options.seed);
    loadSettings();
    startOracle();
    printf("soak: seed %llu: %ld frames (at most %g minutes); add ranges %d and %d, deletion ceilings %d "
           "and %d\n",
           static_cast<unsigned long long>(options.seed), options.frames, options.minutes,
           sharedState.addRange, sharedState.horseAddRange, sharedState.townDeletionCeiling,
           sharedState.wildernessDeletionCeiling);

    ModuleHandle module = reinterpret_cast<ModuleHandle>(0x180000000ull);
    DllMain(module, DLL_PROCESS_ATTACH, nullptr);

    auto began = std::chrono::steady_clock::now();
    // A steady clock, since the simulated calendar is stepped back and forth during the run.
    auto elapsedSeconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    };
    // Half of a short run, at most 5000 frames: 600 frames give 300, a million give 5000.
    const long warmUp = std::min(options.frames / 2, 5000L);
    double memoryAtWarmUp = 0;
    int64_t firstCalendar = episodes.calendar;
    long frame = 0;
    for (; frame < options.frames; ++frame) {
        // The world must change before frameBegins takes its snapshot, and stay still until
        // frameEnded has judged the frame against it.
        changeTheWorld();
        frameBegins(frame);

        sim::runFrame();

        frameEnded(frame);
        if (frame + 1 == warmUp) memoryAtWarmUp = residentMiB();
        // The clock is read only on frames 0, 1024, 2048 and so on, so a run can pass its limit by
        // up to 1023 frames.
        if ((frame & 1023) == 0 && elapsedSeconds() > options.minutes * 60) {
            printf("soak: the time limit of %g minutes ran out after %ld of %ld frames\n", options.minutes,
                   frame + 1, options.frames);
            // The break skips the loop's own increment; this keeps frame equal to the number of
            // frames completed.
            ++frame;
            break;
        }
    }
    double seconds = elapsedSeconds();
    double memoryAtEnd = residentMiB();

    DllMain(module, DLL_PROCESS_DETACH, nullptr);
    // From here the oracle counts any tracker pass as a violation, and the three frames that
    // follow give a leftover script the chance to show itself.
    pluginUnloaded();
    sim::runFrames(3);
    if (sim::unknownNativeCalls() != 0)
        violation("%d calls of natives the plugin does not declare", sim::unknownNativeCalls());

    // The sim keeps every output line: allow for them, and for what the allocator keeps besides.
    double linesMiB =
        static_cast<double>(sim::outputLines().capacity() * sizeof(std::string)) / (1024.0 * 1024.0);
    // For example, a capacity of 65536 lines at 32 bytes a string is 2 MiB, which allows 6 MiB of
    // growth.
    double allowedMiB = 2 * linesMiB + 2;
    bool memoryFlat = memoryAtEnd - memoryAtWarmUp <= allowedMiB;
    if (!underSanitizer && !memoryFlat)
        violation("resident memory grew from %.1f to %.1f MiB", memoryAtWarmUp, memoryAtEnd);

    // Game time is in milliseconds, 3.6e6 to the hour; read as unsigned, it stays positive past
    // INT32_MAX. The calendar difference can be negative, as the clock is also set back.
    printf("soak: %ld frames in %.1f s: %.1f hours of game time, %lld calendar seconds\n", frame, seconds,
           static_cast<double>(static_cast<uint32_t>(sim::gameTime())) / 3.6e6,
           static_cast<long long>(episodes.calendar - firstCalendar));
    printf("soak: %ld tracker passes (%ld enumerating), %ld governor passes, %ld FPS lines, each due and "
           "with its count\n",
           counts.trackerPasses, counts.enumeratingPasses, counts.governorPasses, counts.lines);
    printf(
        "soak: %ld holds and %ld releases judged; %ld holds and %ld releases due, all made; %ld wagon-fence "
        "and %ld player's-horse releases; %ld slots rewritten with junk\n",
        counts.holds, counts.releases, counts.holdsDue, counts.releasesDue, counts.wagonReleases,
        counts.playersHorseReleases, counts.junkWritten);
    printf(
        "soak: frames with the world not ready %ld, the frame-rate gate closed %ld, the guard nonzero %ld, "
        "time unreadable %ld, loading %ld\n",
        counts.framesNotReady, counts.framesGateClosed, counts.framesGuarded, counts.framesUnreadable,
        counts.framesLoading);
    printf("soak: the calendar clock stepped back %ld times and forward %ld times\n", episodes.clockStepsBack,
           episodes.clockStepsForward);
    printf(
        "soak: resident memory %.1f MiB after %ld frames, %.1f MiB at the end (allowed growth %.1f MiB%s)\n",
        memoryAtWarmUp, warmUp, memoryAtEnd, allowedMiB,
        underSanitizer ? ", not judged under the sanitizer" : "");
    // violation() stops printing after 25 messages but goes on counting, so this total can exceed
    // what stderr shows.
    if (violations > 0) {
        printf("soak: FAILED: %ld violations\n", violations);
        return 1;
    }
    printf("soak: passed\n");
    return 0;
}
