// Our declaration of the EuroScope plug-in interface: only what the plug-in uses.
#pragma once

namespace EuroScopePlugIn {

class CPlugIn;

}  // namespace EuroScopePlugIn
