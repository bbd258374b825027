# cmake -DPROGRAM=pwpoly_model_bits -DKEPT=kept_models.txt -P kept_models_test.cmake:
# the models this build fits are the kept ones, byte for byte.
execute_process(COMMAND ${PROGRAM} --fit RESULT_VARIABLE status OUTPUT_VARIABLE fitted)
file(READ ${KEPT} kept)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --fit failed (${status})")
endif()
if(NOT fitted STREQUAL kept)
  message(FATAL_ERROR "the models fitted here differ from ${KEPT}")
endif()
