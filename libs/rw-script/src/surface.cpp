#include "rw/script/surface.hpp"

namespace rw_script::surface {

// The rows of the engine functions are added here as they become known; the
// state builder reads whatever the table holds.
const std::span<const SurfaceRow> SURFACE{};

const std::array<std::string_view, 49> CLASS_NAMES = {
    "CGdFigure", "CDrwCamera", "CAppScript", "CGdPlayer",
    "CGdMain", "CAppMenu", "CDrwObject", "CGdWorld",
    "CGdBuilding", "CAppSession", "CGdObject", "CUtlConfigFile",
    "CSndMain", "CGdEffect", "CGdFigureToolBox", "CMnuButton",
    "CAppEnvironmentalSampleCollection", "CGdInfluenceMap", "CGdSpell", "CGdWorldToolBox",
    "CDrwLake", "CDrwObjectElement", "CMnuBase", "CMnuContainer",
    "CSndSample2D", "CAppSound", "CAppEnvironmentalSound", "CGdControllerClient",
    "CGdVisibility", "CUtlModInfo", "CDrwObjectElementLight", "CDrwEffectObject",
    "CDrwMovieLibrary", "CGdBuildingToolBox", "CGdFigureJobs", "CGdSaveLoad",
    "CGdSetup", "CUtlString", "CDrwAdorn", "CDrwBlendingLibrary",
    "CDrwGameView", "CDrwLakes", "CDrwObjectElementPointShadow", "CDrwOcean",
    "CDrwBuildingObject", "CDrwMovie", "CDrwObjectElementMesh", "CDrwObjectLibrary",
    "CSndSample3D",
};

}  // namespace rw_script::surface
