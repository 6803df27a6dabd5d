quendrix_add_test(tst_edges none tst_edges.cpp)
