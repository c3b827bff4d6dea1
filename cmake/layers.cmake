# The subsystems of src/ and what each may use: the one description of the
# architecture. The targets link what is listed here, and the layering check
# (cmake/check_layers.cmake, a step of every build) fails the build on an
# #include "folder/..." that reaches a folder its subsystem does not list.
# "grelvin" is the installed interface, include/grelvin/.
#
# The model takes the memory of its large tables from the platform's block
# allocator; every other use of the system goes through the layers above it.
set(GRELVIN_LAYERS platform model reader writer conversion cli image inspector exporter)
set(GRELVIN_LAYER_platform "")
set(GRELVIN_LAYER_model platform)
set(GRELVIN_LAYER_reader model)
set(GRELVIN_LAYER_writer model)
set(GRELVIN_LAYER_conversion model reader writer platform grelvin)
set(GRELVIN_LAYER_cli conversion model writer platform)
set(GRELVIN_LAYER_image "")
set(GRELVIN_LAYER_inspector conversion reader model image platform)
# The command's run lends the export the derivation of the output path.
set(GRELVIN_LAYER_exporter conversion reader writer model image platform cli grelvin)
