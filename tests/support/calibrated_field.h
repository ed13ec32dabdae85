#ifndef TESTS_SUPPORT_CALIBRATED_FIELD_H
#define TESTS_SUPPORT_CALIBRATED_FIELD_H

// The field the bench of `make run` shows (sim/cu_sim/calibrated_field.txt)
// as the tests expect it: the scene the CU simulator's radar looks into,
// and the calibration and wheel it is set to. Read from the control lines
// themselves, so the expectations follow the file.

#include "sim/cu_simulator.h"
#include "sim/scene/scene_model.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

struct TCalibratedField
{
    // Objects, velocity and ground; the timing is the unit's to set.
    scene::TScene m_Scene;
    double m_dCalibration = 0;
    double m_dPulsesPerMetre = 0;
};

inline TCalibratedField ReadCalibratedField()
{
    TCalibratedField Field;
    std::ifstream File(CalibratedField());
    if (!File)
        throw std::runtime_error("cannot read " + CalibratedField());
    for (std::string Line; std::getline(File, Line);)
    {
        std::istringstream Words(Line);
        std::string Verb, Name;
        Words >> Verb >> Name;
        if (Verb == "set" && Name == "calibration")
            Words >> Field.m_dCalibration;
        else if (Verb == "radar" && Name == "velocity")
            Words >> Field.m_Scene.m_dVelocity;
        else if (Verb == "radar" && Name == "pulses-per-metre")
            Words >> Field.m_dPulsesPerMetre;
        else if (Verb == "radar" && Name == "object")
        {
            scene::TBuriedObject Object;
            Words >> Object.m_dPosition >> Object.m_dDepth;
            Field.m_Scene.m_Objects.push_back(Object);
        }
    }
    return Field;
}

#endif
