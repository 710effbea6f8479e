# The Python interpreter that builds the models: one with the onnx,
# flatbuffers and numpy modules (Debian's python3-onnx, python3-flatbuffers,
# python3-numpy under /usr/bin/python3). A python3 earlier on PATH may lack
# them, so each candidate is asked. NIMBO_MODEL_PYTHON names one by hand.
function(nimbo_find_model_python out)
  if(DEFINED CACHE{NIMBO_MODEL_PYTHON_OK} AND NIMBO_MODEL_PYTHON_OK)
    set(${out} ${NIMBO_MODEL_PYTHON_OK} PARENT_SCOPE)
    return()
  endif()
  set(_candidates ${NIMBO_MODEL_PYTHON} /usr/bin/python3)
  find_program(_nimbo_path_python NAMES python3)
  if(_nimbo_path_python)
    list(APPEND _candidates ${_nimbo_path_python})
  endif()
  foreach(p IN LISTS _candidates)
    if(NOT EXISTS ${p})
      continue()
    endif()
    execute_process(COMMAND ${p} -c "import onnx, flatbuffers, numpy"
      RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
    if(_rc EQUAL 0)
      set(NIMBO_MODEL_PYTHON_OK ${p} CACHE INTERNAL "Python with onnx, flatbuffers and numpy")
      message(STATUS "Model Python: ${p}")
      set(${out} ${p} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "No Python interpreter with the modules onnx, flatbuffers and numpy "
    "(tried: ${_candidates}). Install python3-onnx, python3-flatbuffers and python3-numpy "
    "(scripts/install-deps), or set NIMBO_MODEL_PYTHON to an interpreter that has them.")
endfunction()
