/*
 * Turns a finished run into CSV text, the fixed header and then one row per sample, and writes
 * that text to a file in one go.
 */
#include "report.h"

#include "svg.h"

namespace tarrowsim {

const char timelineHeader[] = "time_s,fps,fps_counted,healthy,world_ready,loading,guard,town_range,"
                              "wilderness_range,held_objects,held_weapons,held_corpses,held_vehicles,"
                              "held_horses,player_x,player_y";

std::string timelineCsv(const SimulationRun& run) {
    std::string out = timelineHeader;
    out += '\n';
    for (const Sample& s : run.samples) {
        // Values match timelineHeader by position alone, so a column added or moved here needs the
        // same change there.
        appendf(out, "%.1f,%.1f,%d,%d,%d,%d,%d,%d,%d", s.time, s.fps, s.fpsCounted, s.healthy, s.worldReady,
                s.loading, s.guard, s.townRange, s.wildernessRange);
        // The header names five held_ columns, so categoryCount and its order must agree with
        // them.
        for (int c = 0; c < categoryCount; ++c)
            appendf(out, ",%d", s.held[c]);
        appendf(out, ",%.1f,%.1f\n", s.playerX, s.playerY);
    }
    return out;
}

bool writeTimeline(const std::string& path, const SimulationRun& run, std::string* error) {
    return writeText(path, timelineCsv(run), error);
}

} // namespace tarrowsim
