#pragma once
// Every record of the view metadata: annotated strings, field configurations and elements, and
// the structural elements, with their decoders.

#include "Orvane/Metadata/AnnotatedString.h"
#include "Orvane/Metadata/FieldConfig.h"
#include "Orvane/Metadata/FieldElements.h"
#include "Orvane/Metadata/ViewElement.h"
#include "Orvane/Metadata/Views.h"
