// Fixture for the include check.
#pragma once
