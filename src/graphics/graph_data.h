#pragma once
// The day values of a graph period from the month cache: the months are
// fetched as needed and concatenated into a period file of this process, each
// record placed by its date. The period is cut at the last day of the plant's
// data range (the running month is not "incomplete"), days before the first
// month file simply stay missing.
#include <string>
#include <vector>

#include "graphics/graph_series.h"

namespace orv {

class PlantModel;

struct GraphPeriod {
    GraphDays days;          // from .. requested to (days after the data range stay missing)
    double lastDay = 0;      // last day that could hold data (the cut)
    bool ok = false;         // false: error holds the message
    std::string error;
    std::vector<std::string> log;  // message-log lines
};

GraphPeriod loadGraphPeriod(PlantModel& model, double from, double to, const std::vector<int>& parameters);

// The plant line of a graph: the plant's name with its sub-plant ("Name -- Teil"),
// or the plant's key when the report head names none.
std::string graphPlantTitle(PlantModel& model);

}  // namespace orv
