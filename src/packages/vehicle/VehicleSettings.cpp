#include "packages/vehicle/VehicleSettings.h"
