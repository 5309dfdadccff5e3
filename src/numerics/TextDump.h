// TextDump - diagnostic dumps of x/y data as text files ("%g\t%g\n" per point) in the application
// data folder.
//
// The dumps never fail towards the caller: the outcome is logged, and when every numbered name of
// a file is taken the process report sink is told. They are called from the models' diagnostic
// save routines.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "numerics/XYPoint.h"

namespace tessivane {

class DataPoint;

// Writes the smaller count of x and y as lines into fileName (extension "txt" when it has none) in
// the application data folder's partialDirectoryPath (empty: the folder itself), made when
// missing. A taken name gets "_0" ... "_9998" before its extension. Answers the file written, or
// nothing.
std::optional<std::filesystem::path> saveDataWithX(std::span<const double> x, std::span<const double> y,
                                                   std::string_view fileName, std::string_view partialDirectoryPath);

// The same for point data.
std::optional<std::filesystem::path> saveData(std::span<const XYPoint> points, std::string_view fileName,
                                              std::string_view partialDirectoryPath);

// The same for data points.
std::optional<std::filesystem::path> saveDataPoints(std::span<const DataPoint> points, std::string_view fileName,
                                                    std::string_view partialDirectoryPath);

}  // namespace tessivane
